#include "tools/BuildInfo.h"

namespace kovra::build
{
juce::String versionText()
{
    return JucePlugin_VersionString;
}

// The one translation unit that reads the compiler's date, so every text showing it agrees.
juce::String dateText()
{
    return __DATE__;
}
} // namespace kovra::build
