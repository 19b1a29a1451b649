/*
 * Drives KovraAudioProcessor::loadSampleFile and loadSlot with files written by the fixtures and
 * then patched byte by byte, to pin down which audio files load and how much of each. Helpers find
 * a RIFF chunk, overwrite a little-endian field and cut the data after a number of frames.
 * craftedWav applies such a patch to a mono float ramp whose frame i holds i / frames, so the last
 * loaded value shows how far the data survived. The tests cover length and rate limits, channel
 * reduction, overview peaks, headers that declare more than the file holds, non-regular files, and
 * a refused load that leaves a bank slot as it was.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace
{
using kovra::test::TempFolder;
using kovra::test::writeRampWav;
using kovra::test::writeSilentAiff;
using kovra::test::writeWav;

// Offset of the header of the first RIFF chunk with this id, or -1.
juce::int64 findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    // The scan starts at 12, past the RIFF size and form type. Each step skips the 8-byte chunk
    // header, the declared length and a pad byte when the length is odd. A chunk running past the
    // end stops the loop, because its header no longer fits.
    for (size_t pos = 12; pos + 8 <= bytes.getSize();)
    {
        const auto* data = static_cast<const char*> (bytes.getData()) + pos;
        if (std::memcmp (data, id, 4) == 0)
            return (juce::int64) pos;
        const auto length = juce::ByteOrder::littleEndianInt (data + 4);
        pos += 8 + length + (length & 1);
    }
    return -1;
}

// Writes the low byte first, which is RIFF's byte order.
void putUInt32 (juce::MemoryBlock& bytes, juce::int64 offset, juce::uint32 value)
{
    auto* data = static_cast<juce::uint8*> (bytes.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        data[i] = (juce::uint8) (value >> (8 * i));
}

// A valid mono float WAV with one header field rewritten by patch.
juce::File craftedWav (const juce::File& file, int frames, double rate,
                       const std::function<void (juce::MemoryBlock&)>& patch)
{
    writeRampWav (file, frames, rate, 1);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    patch (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The data chunk's size field sits 4 bytes into its header. The fmt sample rate sits 12 bytes in:
// after the 8-byte header, a 2-byte format tag and a 2-byte channel count.
void setDataBytes (juce::MemoryBlock& bytes, juce::uint32 size) { putUInt32 (bytes, findChunk (bytes, "data") + 4, size); }
void setRate (juce::MemoryBlock& bytes, juce::uint32 rate) { putUInt32 (bytes, findChunk (bytes, "fmt ") + 12, rate); }

TEST (SampleLoader, LengthLimits)
{
    const TempFolder temp;
    // The limits are at least 16 frames and at most 120 s. At 1000 Hz, 120000 frames is exactly
    // 120 s and one more frame is refused. 768000 Hz is still accepted.
    const struct { int frames; double rate; bool accepted; } cases[] = {
        { 15, 48000.0, false },
        { 16, 48000.0, true },
        { 120000, 1000.0, true },
        { 120001, 1000.0, false },
        { 16, 768000.0, true },
    };

    for (const auto& c : cases)
    {
        const auto file = writeRampWav (temp.file ("len" + juce::String (c.frames) + ".wav"), c.frames, c.rate, 1);
        const auto sample = KovraAudioProcessor::loadSampleFile (file);
        ASSERT_EQ (sample != nullptr, c.accepted) << c.frames << " frames at " << c.rate;

        if (sample != nullptr)
        {
            EXPECT_EQ (sample->audio.getNumSamples(), c.frames);
            EXPECT_EQ (sample->audio.getNumChannels(), 1);
            EXPECT_EQ (sample->sampleRate, c.rate);
            EXPECT_EQ (sample->path, file.getFullPathName());
            // The name is the file name without its extension.
            EXPECT_EQ (sample->name, "len" + juce::String (c.frames));
            EXPECT_EQ (sample->fileBytes, file.getSize());
            // The last frame holding (frames - 1) / frames shows the whole ramp was read.
            EXPECT_FLOAT_EQ (sample->audio.getSample (0, c.frames - 1), (float) (c.frames - 1) / (float) c.frames);
        }
    }
}

TEST (SampleLoader, SixChannelFileKeepsItsFirstTwoChannels)
{
    const TempFolder temp;
    // Each value encodes both channel and index, so a dropped, swapped or shifted channel fails.
    const auto value = [] (int ch, int i) { return (float) ch * 0.1f + (float) i * 0.001f; };
    const auto sample = KovraAudioProcessor::loadSampleFile (writeWav (temp.file ("six.wav"), 100, 48000.0, 6, value));

    ASSERT_NE (sample, nullptr);
    ASSERT_EQ (sample->audio.getNumChannels(), 2);
    ASSERT_EQ (sample->audio.getNumSamples(), 100);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            ASSERT_FLOAT_EQ (sample->audio.getSample (ch, i), value (ch, i)) << ch << ", " << i;
}

TEST (SampleLoader, OverviewHoldsThePeakOfEachPoint)
{
    const TempFolder temp;

    // 8192 frames: two per point. The louder channel is a falling negative ramp, so
    // each point's peak is |min| of its last frame; the other channel is a floor of 0.25.
    const int frames = 2 * Sample::overviewPoints;
    const auto stereo = KovraAudioProcessor::loadSampleFile (writeWav (temp.file ("peaks.wav"), frames, 48000.0, 2,
        [frames] (int ch, int i) { return ch == 0 ? -(float) i / (float) frames : 0.25f; }));

    ASSERT_NE (stereo, nullptr);
    // For example, point 3 covers frames 6 and 7, whose larger magnitude is 7 / 8192 and is below
    // the 0.25 floor. Point 2047 reaches 4095 / 8192, just under 0.5.
    for (int k = 0; k < Sample::overviewPoints; ++k)
        ASSERT_FLOAT_EQ (stereo->overview[(size_t) k], std::max (0.25f, (float) (2 * k + 1) / (float) frames)) << k;

    // With 16 frames, 256 neighbouring points share each frame.
    const auto shortRamp = KovraAudioProcessor::loadSampleFile (writeRampWav (temp.file ("short.wav"), 16, 48000.0, 1));

    ASSERT_NE (shortRamp, nullptr);
    for (int k = 0; k < Sample::overviewPoints; ++k)
        ASSERT_FLOAT_EQ (shortRamp->overview[(size_t) k], (float) (k / 256) / 16.0f) << k;
}

TEST (SampleLoader, RefusesMetadataThatDeclaresMoreThanTheFileOrAnImplausibleRate)
{
    const TempFolder temp;
    const struct { const char* name; int frames; std::function<void (juce::MemoryBlock&)> patch; } cases[] = {
        // 100 frames at 1 Hz would pass a limit measured against the declared rate.
        { "rate 1 Hz", 100, [] (auto& b) { setRate (b, 1u); } },
        { "rate 999 Hz", 100, [] (auto& b) { setRate (b, 999u); } },
        { "rate 768001 Hz", 100, [] (auto& b) { setRate (b, 768001u); } },
        { "rate 4 GHz", 100, [] (auto& b) { setRate (b, 4000000000u); } },
        { "metadata chunk beyond the file", 100, [] (juce::MemoryBlock& b)
          {
              // A chunk appended after the data declares a length far beyond the end of the file.
              const char chunk[] = { 'b', 'e', 'x', 't', 0x00, 0x00, 0x00, (char) 0xf0, 0, 0, 0, 0 };
              b.append (chunk, sizeof (chunk));
              // The RIFF size is updated to cover the appended bytes, so the chunk lies inside the
              // declared form.
              putUInt32 (b, 4, (juce::uint32) b.getSize() - 8);
          } },
        // The reader reads a header wherever it starts before the RIFF end, this one's length
        // from past that end.
        { "metadata chunk header cut by the RIFF end", 100, [] (juce::MemoryBlock& b)
          {
              const char chunk[] = { 'b', 'e', 'x', 't', 0x00, 0x00, 0x00, (char) 0xf0 };
              b.append (chunk, sizeof (chunk));
              putUInt32 (b, 4, (juce::uint32) b.getSize() - 8 - 4);
          } },
    };

    for (const auto& c : cases)
    {
        // Every case rewrites the same file, and each patch starts again from a fresh ramp.
        const auto file = craftedWav (temp.file ("crafted.wav"), c.frames, 48000.0, c.patch);
        EXPECT_EQ (KovraAudioProcessor::loadSampleFile (file), nullptr) << c.name;
    }

    // The same patches with honest values load, so the refusals above are the header's doing.
    EXPECT_NE (KovraAudioProcessor::loadSampleFile (craftedWav (temp.file ("honest.wav"), 100, 48000.0,
                                                                [] (auto& b) { setRate (b, 1000u); })),
               nullptr);
}

// Keeps the first frames of the data chunk and drops everything after them.
void cutAfterFrames (juce::MemoryBlock& bytes, int frames)
{
    // Four bytes per mono float frame. The data chunk's size field is left as written, so the
    // header still declares the full length.
    bytes.setSize ((size_t) (findChunk (bytes, "data") + 8 + 4 * frames));
}

// A recording cut off by an interrupted download or recorder keeps the frames before the cut,
// and the length limits apply to those; a metadata chunk the reader would allocate must fit.
TEST (SampleLoader, CutOffFilesLoadTheFramesTheyHold)
{
    const TempFolder temp;
    const struct { const char* name; int frames; double rate; std::function<void (juce::MemoryBlock&)> patch; int loaded; } cases[] = {
        { "cut off in the middle of its data", 1000, 48000.0, [] (auto& b) { cutAfterFrames (b, 600); b.append ("\x01\x02", 2); }, 600 },
        { "data chunk claiming 4 GB", 1000, 48000.0, [] (auto& b) { setDataBytes (b, 0xfffffff0u); }, 1000 },
        { "cut off inside its header", 1000, 48000.0, [] (auto& b) { b.setSize (30); }, 0 },
        { "cut off before its data", 1000, 48000.0, [] (auto& b) { cutAfterFrames (b, 0); }, 0 },
        { "15 frames left", 1000, 48000.0, [] (auto& b) { cutAfterFrames (b, 15); }, 0 },
        { "16 frames left", 1000, 48000.0, [] (auto& b) { cutAfterFrames (b, 16); }, 16 },
        { "exactly 120 s left", 120500, 1000.0, [] (auto& b) { cutAfterFrames (b, 120000); }, 120000 },
        { "120 s and one frame left", 120500, 1000.0, [] (auto& b) { cutAfterFrames (b, 120001); }, 0 },
        // Writers leave an odd-sized chunk with a pad byte after it, which no length counts.
        { "odd-sized LIST chunk before the data", 1000, 48000.0, [] (juce::MemoryBlock& b)
          {
              // A LIST chunk with a 17-byte payload is followed by one zero pad byte, so the
              // reader must step 18 bytes to reach the data.
              const char chunk[] = { 'L', 'I', 'S', 'T', 17, 0, 0, 0, 'I', 'N', 'F', 'O',
                                     'I', 'N', 'A', 'M', 5, 0, 0, 0, 'b', 'r', 'e', 'a', 'k', 0 };
              b.insert (chunk, sizeof (chunk), (size_t) findChunk (b, "data"));
              // The RIFF size is rewritten to include the inserted chunk.
              putUInt32 (b, 4, (juce::uint32) b.getSize() - 8);
          }, 1000 },
        { "metadata chunk claiming 4 GB", 1000, 48000.0, [] (juce::MemoryBlock& b)
          {
              // Unlike a data chunk that declares too much, a metadata chunk with a huge length
              // gets the file refused.
              const char chunk[] = { 'L', 'I', 'S', 'T', (char) 0xf0, (char) 0xff, (char) 0xff, (char) 0xff, 'I', 'N', 'F', 'O' };
              b.append (chunk, sizeof (chunk));
              putUInt32 (b, 4, (juce::uint32) b.getSize() - 8);
          }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = craftedWav (temp.file ("cut.wav"), c.frames, c.rate, c.patch);
        const auto sample = KovraAudioProcessor::loadSampleFile (file);
        ASSERT_EQ (sample != nullptr, c.loaded > 0);

        if (sample != nullptr)
        {
            ASSERT_EQ (sample->audio.getNumSamples(), c.loaded);
            EXPECT_EQ (sample->sampleRate, c.rate);
            EXPECT_EQ (sample->fileBytes, file.getSize());
            // The ramp was written over c.frames, so the last loaded value divides by that count,
            // not by c.loaded.
            EXPECT_FLOAT_EQ (sample->audio.getSample (0, c.loaded - 1), (float) (c.loaded - 1) / (float) c.frames);
        }
    }

    // The bank takes a cut-off file like any other.
    KovraAudioProcessor p (false);
    const auto cut = craftedWav (temp.file ("slot.wav"), 1000, 48000.0, [] (auto& b) { cutAfterFrames (b, 600); });
    // loadSlot accepts the 600 frames that survived the cut.
    EXPECT_TRUE (p.loadSlot (0, cut, false).wasOk());
    EXPECT_EQ (ProcessorProbe::samples (p)[0]->audio.getNumSamples(), 600);
}

TEST (SampleLoader, RefusesAnAiffThatDeclaresMoreFramesThanItHolds)
{
    const TempFolder temp;
    // The untouched AIFF loads, so the refusal below comes from the patched header.
    const auto file = writeSilentAiff (temp.file ("short.aiff"), 1000, 48000.0);
    ASSERT_NE (KovraAudioProcessor::loadSampleFile (file), nullptr);

    // 1000000 frames is 20.8 s at 48 kHz, inside the limit, but the file holds 1000.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* begin = static_cast<juce::uint8*> (bytes.getData());
    auto* end = begin + bytes.getSize();
    const auto putBigEndian = [&] (const char* id, int offset, juce::uint32 value)
    {
        // Finds the chunk id, then writes the value big-endian, as AIFF stores it.
        auto* chunk = std::search (begin, end, id, id + 4);
        ASSERT_NE (chunk, end) << id;
        for (int i = 0; i < 4; ++i)
            chunk[offset + i] = (juce::uint8) (value >> (24 - 8 * i));
    };
    // The COMM frame count sits 10 bytes into the chunk: after the 4-byte id, the 4-byte size and
    // the 2-byte channel count.
    putBigEndian ("COMM", 10, 1000000u);
    // The SSND size is raised to match, using its 8 bytes of offset and block size plus two bytes
    // a frame.
    putBigEndian ("SSND", 4, 1000000u * 2u + 8u);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    EXPECT_EQ (KovraAudioProcessor::loadSampleFile (file), nullptr);
}

TEST (SampleLoader, RefusesWhatIsNotARegularFile)
{
    const TempFolder temp;
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a FIFO with no writer would block this thread forever.
    EXPECT_EQ (KovraAudioProcessor::loadSampleFile (fifo), nullptr);
    // A directory and a path that does not exist are refused as well.
    EXPECT_EQ (KovraAudioProcessor::loadSampleFile (temp.get()), nullptr);
    EXPECT_EQ (KovraAudioProcessor::loadSampleFile (temp.file ("absent.wav")), nullptr);
}

TEST (SampleLoader, RefusedLoadLeavesTheBankAsItWas)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    const auto good = writeRampWav (temp.file ("good.wav"), 64);
    ASSERT_TRUE (p.loadSlot (0, good, false).wasOk());
    const auto before = ProcessorProbe::samples (p)[0];

    // A 1 Hz rate header is refused, so the slot must keep the good sample.
    const auto bad = craftedWav (temp.file ("bad.wav"), 100, 48000.0, [] (auto& b) { setRate (b, 1u); });
    const auto result = p.loadSlot (0, bad, false);

    EXPECT_EQ (result.getErrorMessage(), "WAV missing, unreadable or too long (120 seconds maximum).");
    EXPECT_EQ (ProcessorProbe::samplePaths (p), SamplePaths { good.getFullPathName() });
    // The slot still holds the same sample object, not a reloaded copy.
    EXPECT_EQ (ProcessorProbe::samples (p)[0], before);
    EXPECT_EQ (p.loadedSlotsMask.load(), 1u);
}
} // namespace
