#pragma once

#include "engine/Sample.h"

#include <juce_core/juce_core.h>

/** The one way a file from the user gets into a slot: add, a drop outside the rows or on a row,
    replace, relink and the kick all check and decode it here, before any lock is taken, and
    report what came of it in one way (editor/logic/AddReport.h). */
namespace kovra::entry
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

/** A checked file: its sample, null where it was refused, and what the report says of it. */
struct DecodedFile
{
    SamplePtr sample;
    FileOutcome outcome;
};

/** Refuses what is not a regular .wav file the loader takes, so a FIFO, a folder or an
    implausible header never sits in a slot; a file cut off after its header goes in with
    what it holds, and says so. */
DecodedFile decodeFile (const juce::File& file);
} // namespace kovra::entry
