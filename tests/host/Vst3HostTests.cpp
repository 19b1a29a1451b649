/*
 * Loads the built VST3 bundle through JUCE's VST3 hosting and checks it as a host would see it.
 * The checks cover its description and buses, output with no play head, and state round trips.
 * They also cover the session stored inside the host's state, playback under a running transport,
 * refusal of an over-nested state, and the editor opening on screen. The fixture scans the bundle
 * before each test and creates an instance from the single description found; load makes more
 * instances from that description. sessionOf and restoreSession unwrap and rewrap the host state
 * so tests can read and edit the plug-in's own XML.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{
// Loads the built bundle through the framework's own VST3 host, as a DAW would:
// scan the bundle, then instantiate from the description the scan produced.
class Vst3Host : public testing::Test
{
protected:
    void SetUp() override
    {
        // KOVRA_VST3_BUNDLE is the bundle path given at build time. A VST3 bundle is a directory,
        // so a missing path or a plain file fails here.
        const juce::File bundle (KOVRA_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        format.findAllTypesForFile (found, bundle.getFullPathName());
        // Exactly one plug-in class is expected, because load always creates instances from
        // found[0].
        ASSERT_EQ (found.size(), 1) << "plug-in classes in " << bundle.getFullPathName();

        instance = load();
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        // Each instance is created at 48 kHz with 512-sample blocks. An error text fails the test,
        // but the possibly null pointer is still returned for the caller to check.
        auto loaded = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return loaded;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (Vst3Host, DescribesAStereoInstrumentWithMidiInput)
{
    const auto& description = *found[0];
    EXPECT_EQ (description.name, "Kovra");
    EXPECT_EQ (description.manufacturerName, "Velq");
    EXPECT_EQ (description.version, "1.0.01");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_TRUE (description.isInstrument);

    EXPECT_EQ (instance->getName(), "Kovra");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (Vst3Host, RendersFiniteSilenceAtEveryBlockSize)
{
    // Prepared for the largest block size tested, so every smaller size stays within it.
    instance->prepareToPlay (48000.0, 4096);

    for (const int blockSize : { 1, 64, 480, 512, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // No play head is set here. Four blocks per size also catch output that appears only after
        // the first block.
        for (int block = 0; block < 4; ++block)
        {
            // Anything left standing in the buffer would show as non-silence.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, blockSize);

            instance->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float sample = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (sample)) << "block size " << blockSize;
                    ASSERT_EQ (sample, 0.0f) << "block size " << blockSize << ", channel " << ch << ", sample " << i;
                }
        }
    }

    instance->releaseResources();
}

TEST_F (Vst3Host, AFreshInstanceTakesBackTheSavedState)
{
    // Byte equality of the resaved state shows that a fresh instance both accepts the state and
    // writes it back unchanged.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto recalled = load();
    ASSERT_NE (recalled, nullptr);
    recalled->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    recalled->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

// A VST3 host keeps the component's own state block, base64 in its "IComponent" element;
// the block starts with the session in the framework's binary XML form.
std::unique_ptr<juce::XmlElement> sessionOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    // Yields null when the host state is not binary XML or lacks an IComponent child.
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    juce::MemoryBlock state;
    state.fromBase64Encoding (component->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

/** Hands a session to the plug-in the way a host restores a project. */
void restoreSession (juce::AudioPluginInstance& plugin, const juce::XmlElement& session)
{
    juce::MemoryBlock state;
    // Reverses sessionOf. The session becomes binary XML, then base64 text inside IComponent, and
    // finally the VST3PluginState wrapper becomes binary XML for setStateInformation.
    juce::AudioProcessor::copyXmlToBinary (session, state);
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

TEST_F (Vst3Host, StartsWithTheDemoSessionFromTheBundle)
{
    const auto session = sessionOf (*instance);
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (session->getTagName(), "Kovra");
    EXPECT_EQ (session->getStringAttribute ("globalPresetName"), "Demo");

    // Each demo file must point inside the bundle's own DemoSamples folder, exist, and carry a
    // positive recorded byte count. The folder path is the one for this platform and architecture.
    const auto demoFolder = juce::File (KOVRA_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/DemoSamples");
    int files = 0;

    for (auto* file : session->getChildWithTagNameIterator ("File"))
    {
        const juce::File wav (file->getStringAttribute ("path"));
        EXPECT_TRUE (wav.isAChildOf (demoFolder)) << wav.getFullPathName();
        EXPECT_TRUE (wav.existsAsFile()) << wav.getFullPathName();
        EXPECT_GT (file->getStringAttribute ("fileBytes").getLargeIntValue(), 0);
        ++files;
    }

    EXPECT_EQ (files, 7);
    const auto* presets = session->getChildByName ("LocalPresets");
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (presets->getNumChildElements(), 17);
}

TEST_F (Vst3Host, PlaysTheDemoWhenTheHostTransportRuns)
{
    // The play head reports a running transport at 120 bpm from a position the loop advances. It
    // is detached before it goes out of scope at the end of the test.
    struct PlayingHead : juce::AudioPlayHead
    {
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setPpqPosition (ppq);
            info.setBpm (120.0);
            info.setIsPlaying (true);
            return info;
        }
    } head;

    instance->setPlayHead (&head);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float loudest = 0.0f;

    for (int block = 0; block < 200; ++block)
    {
        instance->processBlock (buffer, midi);
        // Advances the position by one block in quarter notes: 512 × 120 / (48000 × 60) ≈ 0.0213.
        // So 200 blocks cover about 4.3 beats, roughly 2.1 seconds.
        head.ppq += 512.0 * 120.0 / (48000.0 * 60.0);
        loudest = std::max (loudest, buffer.getMagnitude (0, 512));
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, 0)));
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
    // The peak must show audible output yet stay at or under 1.5.
    EXPECT_GT (loudest, 0.05f);
    EXPECT_LE (loudest, 1.5f);
}

TEST_F (Vst3Host, AnEditedSessionSurvivesSaveAndRestoreIntoASecondInstance)
{
    auto session = sessionOf (*instance);
    ASSERT_NE (session, nullptr);
    // The attributes are edited on the unwrapped session and handed back. A second instance must
    // then take the saved state, write it back byte for byte, and keep each edited value.
    session->setAttribute ("tempo", 133.5);
    session->setAttribute ("workspaceBars", 4);
    session->setAttribute ("launchMode", 2);
    session->setAttribute ("globalPresetName", "Edited in the host");

    restoreSession (*instance, *session);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);

    const auto restored = sessionOf (*second);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getDoubleAttribute ("tempo"), 133.5);
    EXPECT_EQ (restored->getIntAttribute ("workspaceBars"), 4);
    EXPECT_EQ (restored->getIntAttribute ("launchMode"), 2);
    EXPECT_EQ (restored->getStringAttribute ("globalPresetName"), "Edited in the host");
}

TEST_F (Vst3Host, RefusesADeeplyNestedStateAndKeepsRunning)
{
    juce::MemoryBlock before;
    instance->getStateInformation (before);

    // Built as raw text: the framework's own XML classes would recurse through every level.
    const int levels = 200000;
    // 200000 nested elements sit inside an otherwise ordinary Kovra root.
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><Kovra version="28" tempo="99.0">)";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    text += "</Kovra>";

    // The payload follows the binary XML layout that getXmlFromBinary reads: header bytes, the
    // text length as an int, the text and a closing zero byte. The stream lives in its own scope
    // so it is finished before state is encoded.
    juce::MemoryBlock state;
    {
        juce::MemoryOutputStream out (state, false);
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
    }

    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

    juce::MemoryBlock after;
    instance->getStateInformation (after);
    // The refused state leaves the saved state byte-identical to before, and the blocks after it
    // still render finite samples.
    EXPECT_EQ (after, before);

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        instance->processBlock (buffer, midi);
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, 0)));
    }
    instance->releaseResources();
}

TEST_F (Vst3Host, OpensAndClosesTheEditorOnScreen)
{
    ASSERT_TRUE (instance->hasEditor());

    // The editor is owned here. getActiveEditor must name it while it lives and return null once
    // it has been deleted.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (instance->getActiveEditor(), editor.get());
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    editor->addToDesktop (0);
    editor->setVisible (true);
    // Running the message loop gives the window time to appear before isShowing is checked. The
    // later 100 ms lets pending messages run before the active editor is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (editor->isShowing());

    editor->removeFromDesktop();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}
} // namespace
