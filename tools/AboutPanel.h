#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KovraAudioProcessor;

/** Product name, build information, author, the downloads button and the trademark notice. */
class AboutPanel : public juce::Component
{
public:
    explicit AboutPanel (KovraAudioProcessor&);
    ~AboutPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Opens a web address; starts the desktop's opener unless a test replaces it. */
    std::function<void (const juce::String& address)> openAddress;

    /** Starts the desktop's opener with the address as one argument, never through a shell. */
    static void launchInBrowser (const juce::String& address);

    /** "Build: " with the version, the build date and the author, one per line. */
    static juce::String buildInfoText();

private:
    juce::Label titleLabel;
    juce::Label infoLabel;
    juce::Label noticeLabel;
    juce::TextButton downloadsButton { "downloads / updates" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
