#pragma once

#include "engine/FileEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What an add of several files, or any other way a file goes into a slot, tells the user
    about the files that did not go in whole: pure text, checked without a window. */
namespace kovra::addreport
{
using Outcome = entry::Outcome;
using FileOutcome = entry::FileOutcome;

/** Why a file was refused, as the status line says it; empty for a file that went in. */
juce::String reasonText (Outcome outcome);

/** Each refused file named under its reason, the files of one reason together, and each
    cut-off file with what it holds, in the order the files came; empty when all went in whole. */
juce::String describe (const std::vector<FileOutcome>& outcomes);

/** The status line after a file went into a slot by any way: lead (what went in; may be empty)
    followed by what describe says of outcomes, as one text of sentences. */
juce::String statusText (const juce::String& lead, const std::vector<FileOutcome>& outcomes);

/** A count and the words that follow it, one for a count of 1, many for any other:
    "1 WAV is", "2 WAVs are". */
juce::String counted (int count, const juce::String& one, const juce::String& many);
} // namespace kovra::addreport
