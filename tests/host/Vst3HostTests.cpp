#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Loads the built bundle through the framework's own VST3 host, as a DAW would:
// scan the bundle, then instantiate from the description the scan produced.
class Vst3Host : public testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File bundle (KOVRA_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1) << "plug-in classes in " << bundle.getFullPathName();

        instance = load();
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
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
    instance->prepareToPlay (48000.0, 4096);

    for (const int blockSize : { 1, 64, 480, 512, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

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

TEST_F (Vst3Host, OpensAndClosesTheEditorOnScreen)
{
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (instance->getActiveEditor(), editor.get());
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (editor->isShowing());

    editor->removeFromDesktop();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}
} // namespace
