/*
 * Computes the output the renderer should give for slot 0, one stereo sample per call, by working
 * through the voice's rules directly. The constructor copies each setting it needs from the
 * processor and decodes the slot's file into its own buffer, so nothing is read from the processor
 * afterwards. Each next call turns the beat position pos into a step and slice, calls trigger when
 * the cell's code changes or the repeat period has passed, then reads the buffer with linear
 * interpolation under envelopeAt's gain and the two gliding gains.
 */
#include "tests/support/ReferenceVoice.h"

#include "engine/Grid.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace kovra::test
{
namespace
{
// A floor nudged up by 1e-8, so a position a rounding error short of a tick, such as 2.9999999999,
// counts as tick 3.
long long tickOf (double x) { return (long long) std::floor (x + 0.00000001); }
long long wrapped (long long i, long long n) { return ((i % n) + n) % n; }
double clamped (double x, double low, double high) { return std::min (high, std::max (low, x)); }
} // namespace

ReferenceVoice::ReferenceVoice (const KovraAudioProcessor& session, double outputRate) : sampleRate (outputRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (juce::File (session.getSamplePaths()[0]).createInputStream().release(), true));
    jassert (reader != nullptr);
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);

    triplet = session.triplet.load();
    halfGrid = (session.portionCode.load() & 128) != 0;
    sliceOrder = session.sliceOrderEnabled.load();
    repeats = session.repeatEnabled.load();
    reverseLane = session.reverseLaneEnabled.load();
    envelope = session.decayLaneEnabled.load();
    dual = session.dualSlices.load();
    bars = session.workspaceBars.load();
    slices = session.matrixSlices.load();
    steps = grid::stepsPerBar (triplet) * bars;
    stepsPerBeat = grid::stepsPerBeat (triplet);
    offset = (int) wrapped (session.startOffset.load(), steps);

    for (int i = 0; i < steps; ++i)
    {
        cells.push_back (session.cells[(size_t) i].load());
        reverseSteps.push_back (session.reverseSteps[(size_t) i].load());
    }
    for (const auto& point : session.decayPoints)
        decayPoints.push_back (point.load());
    for (int i = 0; i <= slices; ++i)
        markers.push_back (session.getSliceMarker (i));

    decay = session.getDecaySettings();
    const auto slot = session.getSlotSettings (0);
    pitch = slot.pitch;
    portion = slot.selectedPortion;
    loopBars = slot.loopBars;
    slotVolume = slot.volume;
    masterVolume = session.masterVolume.load();
    // One-pole coefficient for a 5 ms time constant: at 48000 Hz it is 1 - exp (-1 / 240) ≈
    // 0.00416, the fraction of the gap to its target that each gain closes per sample.
    smoothing = 1.0 - std::exp (-1.0 / (0.005 * sampleRate));
}

std::array<float, 2> ReferenceVoice::next (double bpm)
{
    const double bps = std::min (300.0, std::max (20.0, bpm)) / (sampleRate * 60.0);
    const double lanePosition = (double) offset / stepsPerBeat + pos;
    const int step = (int) wrapped (tickOf (lanePosition * stepsPerBeat), steps);

    slotGain = (float) (slotGain + (slotVolume - slotGain) * smoothing);

    // The cell word keeps slice bits 0-3 in bits 0-3, bits 4-5 in bits 7-8 and the repeat in bits 4-6.
    const int cell = cells[(size_t) step];
    // Cell 133 under slice order gives slice 5 | (1 << 4) = 21; without slice order, a half grid
    // makes steps 6 and 7 share slice 3. Dual mode then rounds down to an even slice.
    int slice = sliceOrder ? ((cell & 15) | (((cell >> 7) & 3) << 4)) : (halfGrid ? step / 2 : step);
    slice %= slices;
    if (dual)
        slice -= slice % 2;
    const bool backwards = reverseLane && reverseSteps[(size_t) step];
    const int repeat = repeats ? (cell >> 4) & 7 : 2;
    // Packs everything that identifies a hit: slice 21, repeat 2, forward gives 32 + 128 + 5 =
    // 165. code starts at -1, so the first sample always triggers.
    const int newCode = repeat * 16 + (slice / 16) * 128 + (backwards ? 512 : 0) + slice % 16;
    // Repeat 2 gives 0.25 beats between retriggers, or 1/6 beat in triplets.
    const double newPeriod = std::pow (2.0, repeat) / 16.0 * (triplet ? 2.0 / 3.0 : 1.0);

    if (newCode != code)
    {
        triggerBeat = pos;
        trigger (slice, backwards, newPeriod, lanePosition);
    }
    else if (pos + 0.00000001 >= triggerBeat + newPeriod)
    {
        // Advancing by the period, not setting triggerBeat to pos, keeps retriggers on the grid
        // instead of drifting.
        triggerBeat += newPeriod;
        trigger (slice, backwards, newPeriod, lanePosition);
    }
    code = newCode;

    const double loopBarSamples = (double) audio.getNumSamples() / loopBars;
    // Source samples per output sample: a 96000-sample one-bar loop at 120 bpm and 48000 Hz gives
    // 96000 × (1/24000) / 4 = 1, and pitch 12 doubles it.
    rate = std::pow (2.0, pitch / 12.0) * loopBarSamples * bps / 4.0;

    std::array<float, 2> out { 0.0f, 0.0f };
    if (active)
    {
        const long long length = audio.getNumSamples();
        const auto i0 = (long long) position;
        // i1 never passes the last whole sample before end, so the slice's final sample is not
        // blended with what follows it.
        const auto i1 = std::min (i0 + 1, (long long) std::ceil (end) - 1);
        const double f = position - (double) i0;
        const double gain = envelope ? envelopeAt (pos, bps) : 1.0;

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* s = audio.getReadPointer (std::min (ch, audio.getNumChannels() - 1));
            const double a = s[wrapped (i0, length)], b = s[wrapped (i1, length)];
            out[(size_t) ch] = (float) ((a + (b - a) * f) * gain * slotGain);
        }

        position += reversed ? -rate : rate;
        // Once past end, or below start when reversed, the voice stays silent until the next
        // trigger.
        if (reversed ? position < start : position >= end)
            active = false;
    }

    masterGain = (float) (masterGain + (masterVolume - masterGain) * smoothing);
    for (auto& x : out)
        x *= masterGain;

    pos += bps;
    return out;
}

void ReferenceVoice::trigger (int slice, bool backwards, double newPeriod, double lanePosition)
{
    const double loopBarSamples = (double) audio.getNumSamples() / loopBars;
    const double windowLength = loopBarSamples * slices / grid::slicesPerBar (triplet, halfGrid);
    const double windowStart = portion * loopBarSamples;

    period = newPeriod;
    start = markers[(size_t) slice] * windowLength + windowStart;
    end = markers[(size_t) std::min (slices, slice + (dual ? 2 : 1))] * windowLength + windowStart;
    decayMs = decay.minMs + (decay.maxMs - decay.minMs) * (double) decayLaneAt (lanePosition);
    reversed = backwards;
    position = backwards ? std::max (end - 1.0, start) : start;
    active = true;
}

double ReferenceVoice::decayLaneAt (double lanePosition) const
{
    const int points = grid::pointsPerBar * bars;
    const double workspace = grid::beatsPerBar * bars;
    const double x = (lanePosition / workspace - std::floor (lanePosition / workspace)) * points;
    const int i = (int) x;
    // Indices are clamped to 0..255 and the following point wraps to 0 at the lane's end, so the
    // lane interpolates across its loop point.
    const auto point = [this] (int k) { return decayPoints[(size_t) std::min (255, std::max (0, k))]; };
    const float a = point (i), b = point ((i + 1) % points);
    return a + (b - a) * (x - i);
}

double ReferenceVoice::attackDecay (double ms) const
{
    if (decay.attackMs > 0.0f && ms < decay.attackMs)
        return clamped (ms / decay.attackMs, 0.0, 1.0);
    return 1.0 - (1.0 - decay.sustain) * clamped ((ms - decay.attackMs) / decayMs, 0.0, 1.0);
}

double ReferenceVoice::envelopeAt (double now, double bps) const
{
    const double elapsed = (now - triggerBeat) / bps;
    const double toNext = period / bps - elapsed;
    const double left = (reversed ? position - start + 1.0 : end - position) / rate;
    const double e = elapsed * 1000.0 / sampleRate;
    // The hit lasts until the next retrigger or until the read position runs off the slice,
    // whichever comes first; release takes the last releaseMs of that span, or all of it if
    // shorter, fading linearly to 0.
    const double total = (elapsed + std::min (toNext, left)) * 1000.0 / sampleRate;
    const double release = std::min (total, (double) decay.releaseMs);
    const double releaseStart = total - release;

    if (release <= 0.0 || e < releaseStart)
        return attackDecay (e);
    return attackDecay (releaseStart) * clamped ((total - e) / release, 0.0, 1.0);
}
} // namespace kovra::test
