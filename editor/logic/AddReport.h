#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What an add of several files tells the user about the files that did not go in whole:
    pure text, checked without a window. */
namespace kovra::addreport
{
enum class Outcome
{
    added,
    /** Added with the audio it holds, less than its header declares. */
    cutShort,
    missing,
    folder,
    unreadable,
    bankFull,
    /** Already in a loaded slot: the bank stays as it was. */
    duplicate,
    /** Dropped onto a row with no slot left below it for this file. */
    pastLastSlot
};

struct FileOutcome
{
    juce::String fileName;
    Outcome outcome = Outcome::added;
    double secondsHeld = 0.0;
    double secondsDeclared = 0.0;
};

/** Why a file was refused, as the status line says it; empty for a file that went in. */
juce::String reasonText (Outcome outcome);

/** Each refused file named under its reason, the files of one reason together, and each
    cut-off file with what it holds, in the order the files came; empty when all went in whole. */
juce::String describe (const std::vector<FileOutcome>& outcomes);

/** The status line after an add or a drop: lead (what went in; may be empty) followed by what
    describe says of outcomes, as one text of sentences. */
juce::String statusText (const juce::String& lead, const std::vector<FileOutcome>& outcomes);
} // namespace kovra::addreport
