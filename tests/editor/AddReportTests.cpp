/*
 * Tests for the text that tells a user which files went into the bank and which did not.
 * `describe` names only the files that did not go in whole. Files with a shared reason sit
 * together in one clause, placed where the first of them came. Each cut-short file gets its own
 * clause with both lengths. `statusText` puts a lead before that text, and `counted` picks the
 * singular or plural words.
 */
#include "editor/logic/AddReport.h"

#include <gtest/gtest.h>

namespace
{
using kovra::addreport::FileOutcome;
using kovra::addreport::Outcome;

// Must match, word for word, the reason `describe` writes for an unreadable file.
const juce::String unreadable = "WAV missing, unreadable or too long (120 seconds maximum).";
const juce::String bankFull = "The bank has 16 slots (0-15). Use replace to change a file.";
} // namespace

TEST (AddReport, NamesEachFileThatDidNotGoInWholeUnderItsReason)
{
    const struct
    {
        const char* name;
        // Outcomes are in arrival order. Added entries leave no text.
        std::vector<FileOutcome> outcomes;
        // Lengths print with three decimals: 0.002 stays 0.002 and 22369.62125 becomes 22369.621.
        juce::String text;
    } cases[] = {
        { "nothing added", {}, {} },
        { "every file went in whole", { { "a.wav", Outcome::added }, { "b.wav", Outcome::added } }, {} },
        { "one of each reason, in the order the files came",
          { { "gone.wav", Outcome::missing }, { "a.wav", Outcome::added }, { "dir.wav", Outcome::folder },
            { "bad.wav", Outcome::unreadable }, { "late.wav", Outcome::bankFull } },
          "gone.wav: No such file. dir.wav: A folder, not a file. bad.wav: " + unreadable + " late.wav: " + bankFull },
        { "files of one reason together, where the first of them came",
          { { "x.wav", Outcome::unreadable }, { "g.wav", Outcome::missing }, { "y.wav", Outcome::unreadable },
            { "z.wav", Outcome::unreadable } },
          "x.wav, y.wav, z.wav: " + unreadable + " g.wav: No such file." },
        { "a file already in the bank and files past the last slot",
          { { "d.wav", Outcome::duplicate }, { "a.wav", Outcome::added }, { "p.wav", Outcome::pastLastSlot },
            { "e.wav", Outcome::duplicate }, { "q.wav", Outcome::pastLastSlot } },
          "d.wav, e.wav: Already in the bank. p.wav, q.wav: The bank has 16 slots; remaining files were not loaded." },
        { "each cut-off file with its own lengths",
          { { "c1.wav", Outcome::cutShort, 0.002, 22369.62125 }, { "m.wav", Outcome::missing },
            { "c2.wav", Outcome::cutShort, 1.5, 4.0 } },
          "c1.wav: its header declares 22369.621 s; loaded the 0.002 s it holds. m.wav: No such file. "
          "c2.wav: its header declares 4.000 s; loaded the 1.500 s it holds." },
    };

    // The case name goes into the failure message, so a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ (kovra::addreport::describe (c.outcomes), c.text) << c.name;
}

TEST (AddReport, TheStatusSaysWhatWentInThenWhatDidNotGoInWhole)
{
    const std::vector<FileOutcome> whole { { "a.wav", Outcome::added } };
    const std::vector<FileOutcome> refused { { "a.wav", Outcome::added }, { "gone.wav", Outcome::missing } };

    const struct
    {
        const char* lead;
        // These references point at `whole` and `refused` above, which outlive the table.
        const std::vector<FileOutcome>& outcomes;
        // The lead and the description are joined by ". ". When either one is empty, only the
        // other shows.
        const char* text;
    } cases[] = {
        { "Slot 1 : a.wav", whole, "Slot 1 : a.wav" },
        { "Slot 1 : a.wav", refused, "Slot 1 : a.wav. gone.wav: No such file." },
        { "WAV loaded at slot 1; file settings preserved.", refused,
          "WAV loaded at slot 1; file settings preserved. gone.wav: No such file." },
        { "", refused, "gone.wav: No such file." },
        { "", whole, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kovra::addreport::statusText (c.lead, c.outcomes), c.text) << c.lead;
}

TEST (AddReport, ACountAgreesWithItsWords)
{
    // Only a count of exactly one takes the singular, so zero reads as plural.
    EXPECT_EQ (kovra::addreport::counted (0, "file", "files"), "0 files");
    EXPECT_EQ (kovra::addreport::counted (1, "WAV is", "WAVs are"), "1 WAV is");
    EXPECT_EQ (kovra::addreport::counted (2, "WAV is", "WAVs are"), "2 WAVs are");
}
