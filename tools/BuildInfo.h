#pragma once

#include <juce_core/juce_core.h>

/** What the About window tells about this build. */
namespace kovra::build
{
/** The product version, the one the plug-in reports to hosts. */
juce::String versionText();

/** The date this build was compiled, as "Oct  2 2026" (day padded with a blank). */
juce::String dateText();

/** Where the About window sends the user for downloads and updates. It is opened by an
    argument-list launch, yet it also stays free of quotes, dollars, backticks and
    backslashes so that no launcher could read it as shell syntax. */
inline constexpr const char* downloadsAddress = "https://www.velq.example/kovra/downloads";
} // namespace kovra::build
