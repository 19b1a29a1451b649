#pragma once

#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace kovra::test
{
/** A processor's whole session document as text, as a saved session holds it. */
inline juce::String sessionText (KovraAudioProcessor& p)
{
    return p.createStateXml (true)->toString();
}

/** A session document whose bank holds paths and whose kick is kickPath. */
inline std::unique_ptr<juce::XmlElement> sessionOfFiles (const juce::StringArray& bank, const juce::String& kickPath = {})
{
    auto root = std::make_unique<juce::XmlElement> ("Kovra");
    root->setAttribute ("version", 28);
    root->createNewChildElement ("Kick")->setAttribute ("path", kickPath);
    for (const auto& path : bank)
        root->createNewChildElement ("File")->setAttribute ("path", path);
    return root;
}

/** A session away from the defaults in every part a restore replaces: a loaded and active
    slot, the tempo, the workspace, a cell, the metronome, an alias, the session's name and
    a local preset. */
inline void buildSession (KovraAudioProcessor& p, const TempFolder& temp)
{
    const auto wav = writeRampWav (temp.file ("loop.wav"), 64, 1000.0, 1);
    ASSERT_TRUE (p.loadSlot (1, wav, false).wasOk());
    ASSERT_TRUE (p.activateSlot (1).wasOk());
    p.tempo = 97.25;
    p.setWorkspaceBars (4);
    p.setMatrixCell (7, 9, 4);
    p.metronomeEnabled = true;
    p.setFileAlias (wav.getFullPathName(), "Groove");
    ProcessorProbe::globalPresetName (p) = "Set";
    ProcessorProbe::localPresets (p)[5] = { p.createStateXml (false), "Five", {} };
}
} // namespace kovra::test
