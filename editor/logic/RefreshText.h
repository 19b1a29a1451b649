#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Texts the refresh timer writes into controls: pure formatting, checked without a window. */
namespace kovra::refresh
{
/** A bank path as the file list keeps it: absolute, a relative one taken from the working folder. */
juce::String fullPathName (const juce::String& path);

/** "WAV RAM 50.0 MiB", or GiB from 2^30 bytes on. */
juce::String wavRamText (juce::int64 bytes);

/** The label of repeat row 0..5 of the matrix: "64" down to "2", with "T" in triplet time. */
juce::String repeatRateText (int row, bool triplet);

/** One item of the "file_portion" box. */
struct PortionChoice
{
    int id = 0;
    juce::String text;

    bool operator== (const PortionChoice& other) const { return id == other.id && text == other.text; }
};

/** The portions a loop of loopBars bars offers to a matrix windowBars bars long. */
std::vector<PortionChoice> portionChoices (int loopBars, double windowBars);

/** The id of the portion item that shows a selected portion start (in bars). */
int portionChoiceId (double selectedPortion, double windowBars);

} // namespace kovra::refresh
