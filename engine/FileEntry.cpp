/*
 * Turns a user's file into a slot sample with a report, refusing missing paths, folders, non-wav
 * or unloadable files, and flagging audio shorter than its header claims.
 */
#include "engine/FileEntry.h"
#include "engine/KovraAudioProcessor.h"

namespace kovra::entry
{
DecodedFile decodeFile (const juce::File& file)
{
    const auto name = file.getFileName();

    if (! file.exists())
        return { nullptr, { name, Outcome::missing } };

    if (file.isDirectory())
        return { nullptr, { name, Outcome::folder } };

    // Any extension other than wav skips the loader and is reported unreadable.
    auto sample = file.hasFileExtension ("wav") ? KovraAudioProcessor::loadSampleFile (file) : nullptr;

    if (sample == nullptr)
        return { nullptr, { name, Outcome::unreadable } };

    const auto held = sample->audio.getNumSamples();
    const auto declared = sample->headerFrames;
    const auto rate = sample->sampleRate;

    // For example, 48000 frames held of 96000 declared at 48000 Hz reports 1 s held and 2 s
    // declared.
    if (declared > held)
        return { std::move (sample), { name, Outcome::cutShort, held / rate, (double) declared / rate } };

    return { std::move (sample), { name, Outcome::added } };
}
} // namespace kovra::entry
