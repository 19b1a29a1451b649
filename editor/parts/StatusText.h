#pragma once

#include <juce_core/juce_core.h>

/** The result the main window reports last, counted: a result whose text equals the one before
    is a new report all the same, and the status line shows it again. */
class StatusText
{
public:
    explicit StatusText (juce::String first) : text (std::move (first)) {}

    StatusText& operator= (juce::String newText)
    {
        text = std::move (newText);
        ++reports;
        return *this;
    }

    operator const juce::String&() const noexcept { return text; }
    const juce::String& get() const noexcept { return text; }
    /** How many results were reported since the window opened. */
    juce::uint32 getReports() const noexcept { return reports; }

private:
    juce::String text;
    juce::uint32 reports = 0;
};
