/*
 * Turns the per-file outcomes of putting files into slots into one status line. describe walks the
 * outcomes in order, skips files that went in, gives each cut-short file a sentence of its own,
 * and gathers refused files under the first entry made for their outcome. statusText joins a lead
 * to that report, and reasonText and counted supply the fixed wording.
 */
#include "editor/logic/AddReport.h"

#include <algorithm>

namespace kovra::addreport
{
juce::String reasonText (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::missing:    return "No such file.";
        case Outcome::folder:     return "A folder, not a file.";
        case Outcome::unreadable: return "WAV missing, unreadable or too long (120 seconds maximum).";
        case Outcome::bankFull:   return "The bank has 16 slots (0-15). Use replace to change a file.";
        case Outcome::duplicate:  return "Already in the bank.";
        case Outcome::pastLastSlot: return "The bank has 16 slots; remaining files were not loaded.";
        case Outcome::added:
        case Outcome::cutShort:   break;
    }
    // Added and cut-short outcomes have no fixed reason here: describe builds cut-short text
    // itself from cutShortText, and added files get none.
    return {};
}

namespace
{
juce::String cutShortText (const FileOutcome& file)
{
    // Both durations are shown with three decimals, so a header declaring 130 s over 12.5 s of
    // data reads "130.000 s" and "12.500 s".
    return file.fileName + ": its header declares " + juce::String (file.secondsDeclared, 3) + " s; loaded the "
           + juce::String (file.secondsHeld, 3) + " s it holds.";
}
} // namespace

juce::String describe (const std::vector<FileOutcome>& outcomes)
{
    struct Entry
    {
        Outcome outcome;
        juce::StringArray names;
        juce::String text;
    };
    std::vector<Entry> entries;

    for (const auto& file : outcomes)
    {
        if (file.outcome == Outcome::added)
            continue;

        if (file.outcome == Outcome::cutShort)
        {
            // Cut-short entries carry no names, so the join below prints their text alone and the
            // file name comes only from cutShortText.
            entries.push_back ({ file.outcome, {}, cutShortText (file) });
            continue;
        }

        // Refusals of one outcome share the first entry made for it, so that entry keeps the first
        // such file's position: missing a, duplicate b, missing c gives "a, c: No such file.
        // Already in the bank." with b before its reason.
        const auto same = std::find_if (entries.begin(), entries.end(),
                                        [&] (const Entry& e) { return e.outcome == file.outcome; });
        if (same != entries.end())
            same->names.add (file.fileName);
        else
            entries.push_back ({ file.outcome, juce::StringArray (file.fileName), reasonText (file.outcome) });
    }

    juce::StringArray texts;
    for (const auto& e : entries)
        texts.add (e.names.isEmpty() ? e.text : e.names.joinIntoString (", ") + ": " + e.text);
    return texts.joinIntoString (" ");
}

juce::String statusText (const juce::String& lead, const std::vector<FileOutcome>& outcomes)
{
    const auto report = describe (outcomes);
    // With either part empty there is nothing to separate, so the two are simply concatenated.
    if (lead.isEmpty() || report.isEmpty())
        return lead + report;
    // A lead that already ends with a full stop gets only a space; "2 WAVs added" gets ". " before
    // the report.
    return lead + (lead.endsWithChar ('.') ? " " : ". ") + report;
}

juce::String counted (int count, const juce::String& one, const juce::String& many)
{
    return juce::String (count) + " " + (count == 1 ? one : many);
}
} // namespace kovra::addreport
