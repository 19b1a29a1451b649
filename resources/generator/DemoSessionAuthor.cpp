// Writes the demo session (resources/demo_preset.kovra) through the processor's own API:
// a bank of seven drum loops, a kick, three aliases and seventeen local presets, saved with
// the session writer and then given bare file names so the session loads from any folder
// that holds the demo WAVs.
//
//   kovra_demo_session_author <DemoSamples folder> <output .kovra file>

#include "engine/KovraAudioProcessor.h"
#include "engine/StepCell.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
// Slot i of the bank gets bankFiles[i]. The names match loops that the demo generator writes. A
// file missing from the folder stops the run through require.
const char* const bankFiles[] = {
    "groove-straight-1bar.wav", "busy-sixteenths-1bar.wav", "hats-and-perc-1bar.wav", "four-on-the-floor-1bar.wav",
    "groove-straight-2bar.wav", "broken-beat-2bar.wav",     "half-time-2bar.wav",
};
// This is the count of bankFiles entries, and loadBank indexes the array up to it, so the two must
// stay equal.
constexpr int bankSize = 7;
constexpr int swapSlot = 6; // presets that bring their own loop put it here
const char* const kickFile = "kick-one-shot.wav";

// Holds the processor and the folder the WAVs are read from. Every helper edits the processor's
// live state. Each preset in authorPresets is built in the same order: clean, play, its own edits,
// then store.
struct Author
{
    KovraAudioProcessor& p;
    juce::File folder;

    juce::File wav (const char* name) const { return folder.getChildFile (name); }

    // A failed step prints its label and the error, then ends the run with status 1. Writing
    // happens only at the end of main, so a failure never leaves a partial .kovra file.
    void require (const juce::Result& r, const char* what) const
    {
        if (r.failed())
        {
            std::fprintf (stderr, "%s: %s\n", what, r.getErrorMessage().toRawUTF8());
            std::exit (1);
        }
    }

    void loadBank()
    {
        for (int i = 0; i < bankSize; ++i)
            require (p.loadSlot (i, wav (bankFiles[i]), true), bankFiles[i]);
    }

    // Straight sixteenths: one slice per step over a window of `bars` bars of the loop.
    void clean (int workspaceBars, int windowBars)
    {
        p.setTriplet (false);
        p.requantizePortions (16);
        p.setWorkspaceBars (workspaceBars);
        p.setMatrixSlices (16 * windowBars);
        p.sliceOrderEnabled.store (true);
        p.repeatEnabled.store (true);
        p.reverseLaneEnabled.store (true);
        p.decayLaneEnabled.store (true);
        p.setDecaySettings ({ 0.0f, 3.0f, 0.0f, 40.0f, 500.0f });
        p.fileSequenceEnabled.store (false);
        p.clearFileTrajectory();

        // The slice count is read back after setMatrixSlices. If it reads 16, step 20 gets slice
        // 20 % 16 = 4, so the window's slices repeat along the whole lane.
        const int slices = p.matrixSlices.load();
        for (int step = 0; step < kovra::laneSteps; ++step)
        {
            p.setMatrixCell (step, step % slices, 2);
            p.reverseSteps[(size_t) step].store (false);
        }
        // Every decay point is set to 0.5. Presets that call decayPerBeat or decayPerBar overwrite
        // all of them.
        for (int point = 0; point < kovra::lanePoints; ++point)
            p.setDecayPoint (point, 0.5f);
        p.setKickSettings ({ false, 1, 0.8f, 0.0f, 100.0f, 0.0f });
    }

    void play (int slot)
    {
        // A failed selection exits through require before any portion is set.
        require (p.selectEditedSlot (slot), "select slot");
        p.setSlotPortion (slot, 0.0);
    }

    // One cell per step from a list of slices; -1 keeps the step's own slice.
    void slices (std::initializer_list<int> order, int repeat = 2)
    {
        // Steps past the end of the list keep the cells clean gave them.
        int step = 0;
        for (const int slice : order)
        {
            // A value of -1 maps to step % matrixSlices, the same slice clean gave that step.
            p.setMatrixCell (step, slice < 0 ? step % p.matrixSlices.load() : slice, repeat);
            ++step;
        }
    }

    void repeatAt (std::initializer_list<int> steps, int repeat)
    {
        for (const int step : steps)
            p.setMatrixCell (step, kovra::cellSlice (p.cells[(size_t) step].load()), repeat);
    }

    void sliceAt (int step, int slice, int repeat = 2) { p.setMatrixCell (step, slice, repeat); }

    void reverse (int from, int to)
    {
        // The range is half-open: reverse (8, 12) flips steps 8, 9, 10 and 11.
        for (int step = from; step < to; ++step)
            p.reverseSteps[(size_t) step].store (true);
    }

    // The decay lane has 64 points per bar; shape gives the level at a phase 0..1 of each beat.
    void decayPerBeat (const std::function<float (float)>& shape)
    {
        // point % 16 is the point's place within its beat. For example, point 20 is 4 of 16, which
        // gives phase 0.25.
        for (int point = 0; point < kovra::lanePoints; ++point)
            p.setDecayPoint (point, shape ((float) (point % 16) / 16.0f));
    }

    void decayPerBar (const std::function<float (float)>& shape)
    {
        // The phase spans a whole bar: point 32 gives 0.5, and the shape starts again at point 64.
        for (int point = 0; point < kovra::lanePoints; ++point)
            p.setDecayPoint (point, shape ((float) (point % 64) / 64.0f));
    }

    // File steps are eighths; the list repeats over the workspace.
    void fileSequence (std::initializer_list<int> files)
    {
        const std::vector<int> list (files);
        // workspaceBars is read after clean has set it. A two-bar workspace gives 16 file steps,
        // so an 8-entry list plays twice and a 16-entry list plays once.
        const int steps = p.workspaceBars.load() * 8;
        for (int step = 0; step < steps; ++step)
            p.setFileStep (step, list[(size_t) step % list.size()]);
        p.fileSequenceEnabled.store (true);
    }

    // Stores the current state into preset slot index, then gives it a name and an eight-digit hex
    // colour.
    void store (int index, const char* name, const char* colour)
    {
        p.storeLocalPreset (index);
        p.setLocalPresetInfo (index, name, colour);
    }
};

void authorPresets (Author& a)
{
    auto& p = a.p;

    // clean runs before each preset. Slot 6's sample and pitch, which clean does not touch, are
    // put back by hand after the presets that change them.
    a.clean (2, 1);
    a.play (0);
    a.store (0, "Straight", "ff6ee7c3");

    a.clean (2, 1);
    a.play (1);
    // Steps 28 to 31 keep the slices clean gave them, but take repeat 1 instead of clean's 2.
    a.repeatAt ({ 28, 29, 30, 31 }, 1);
    a.store (1, "Busy roll", "ff58b7f0");

    a.clean (2, 2);
    a.play (5);
    // The two-bar window has 32 slices, numbered across both bars. The list pulls them out of
    // order: step 12 takes slice 12, while step 24 goes back to slice 8.
    a.slices ({ 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 28, 29, 30, 31 });
    a.store (2, "Broken chop", "ffe07a5f");

    a.clean (2, 1);
    a.play (0);
    a.repeatAt ({ 12, 13 }, 1);
    // Steps 12 and 13 take repeat 1. Steps 14 and 15 hold slice 12 with repeat 0, and steps 28 to
    // 31 hold slice 4 with repeat 1, then 0.
    a.sliceAt (14, 12, 0);
    a.sliceAt (15, 12, 0);
    a.sliceAt (28, 4, 1);
    a.sliceAt (29, 4, 1);
    a.sliceAt (30, 4, 0);
    a.sliceAt (31, 4, 0);
    a.store (3, "Stutter", "fff2c14e");

    a.clean (2, 2);
    a.play (6);
    a.reverse (8, 12);
    a.reverse (24, 28);
    a.store (4, "Reverse snare", "ffb48ef0");

    a.clean (2, 1);
    a.play (3);
    // The first quarter of each beat (points 0 to 3 of 16) sits at 0.55, and the rest at 0.12.
    a.decayPerBeat ([] (float phase) { return phase < 0.25f ? 0.55f : 0.12f; });
    a.store (5, "Tight gate", "ff7bd88f");

    a.clean (2, 1);
    a.play (1);
    // The level rises linearly from 0.08 at the start of each bar toward 0.98 at its end.
    a.decayPerBar ([] (float phase) { return 0.08f + 0.9f * phase; });
    a.store (6, "Swell", "ff4fc3c8");

    a.clean (2, 2);
    a.play (4);
    // Steps 0 to 15 play slices 0 to 7, and steps 16 to 31 play slices 16 to 23, each slice held
    // for two steps. Step 17, for example, gives 8 + 8 = 16.
    for (int step = 0; step < 32; ++step)
        a.sliceAt (step, step / 2 + (step >= 16 ? 8 : 0), 3);
    a.store (7, "Half speed", "ffd98c5f");

    a.clean (2, 1);
    a.play (0);
    // Slot 0 plays throughout, except slot 2 at entries 2, 5 and 6. With 16 file steps the list
    // plays twice.
    a.fileSequence ({ 0, 0, 2, 0, 0, 2, 2, 0 });
    a.store (8, "Seq: groove + perc", "ff6ee7c3");

    a.clean (2, 1);
    a.play (1);
    a.fileSequence ({ 1, 3, 0, 2, 1, 3, 0, 0, 1, 3, 0, 2, 3, 3, 2, 2 });
    a.store (9, "Seq: four way", "ff58b7f0");

    a.clean (2, 1);
    a.require (p.loadSlot (swapSlot, a.wav ("tom-groove-1bar.wav"), true), "tom groove");
    a.play (swapSlot);
    a.fileSequence ({ swapSlot, swapSlot, 0, swapSlot, swapSlot, 0, swapSlot, 2 });
    a.store (10, "Tom groove", "ffe07a5f");

    a.clean (2, 2);
    a.require (p.loadSlot (swapSlot, a.wav ("shuffle-2bar.wav"), true), "shuffle");
    // Triplet is set after clean, because clean turns it off. The 48 steps below hold each of
    // slices 0 to 23 for two steps before four steps are changed.
    p.setTriplet (true);
    a.play (swapSlot);
    for (int step = 0; step < 48; ++step)
        a.sliceAt (step, (step / 2) % 24, 3);
    a.sliceAt (22, 11, 1);
    a.sliceAt (23, 11, 1);
    a.sliceAt (46, 20, 1);
    a.sliceAt (47, 21, 1);
    a.store (11, "Shuffle (triplet)", "fff2c14e");
    p.setTriplet (false);

    // A four-bar workspace and window give 64 slices, so the fill plays straight through as clean
    // lays them out.
    a.clean (4, 4);
    a.require (p.loadSlot (swapSlot, a.wav ("fills-4bar.wav"), true), "fills");
    a.play (swapSlot);
    a.store (12, "Four-bar fill", "ffb48ef0");

    // Slot 6 goes back to half-time-2bar.wav, so presets 13 to 16 and the saved bank use the
    // original seven loops.
    a.require (p.loadSlot (swapSlot, a.wav (bankFiles[swapSlot]), true), "restore bank");

    a.clean (2, 1);
    a.play (0);
    // The second half of the 32 steps is reversed, while the decay falls from 0.9 to 0.3 across
    // each bar.
    a.reverse (16, 32);
    a.decayPerBar ([] (float phase) { return 0.9f - 0.6f * phase; });
    a.store (13, "Backspin", "ff7bd88f");

    a.clean (2, 1);
    a.play (1);
    a.slices ({ 0, 0, 2, 3, 4, 4, 6, 6, 8, 9, 10, 10, 12, 12, 12, 15, 0, 1, 2, 2, 4, 5, 5, 5, 8, 8, 10, 11, 12, 13, 14, 14 });
    // These steps keep their chosen slices and only take repeat 1. Steps 7 and 25 take 0 on the
    // next line.
    a.repeatAt ({ 1, 5, 11, 13, 14, 22, 23, 30, 31 }, 1);
    a.repeatAt ({ 7, 25 }, 0);
    a.reverse (14, 16);
    a.store (14, "Glitch", "ff4fc3c8");

    a.clean (2, 1);
    a.play (2);
    // These are clean's kick settings, except that the first field is true and 0.9 replaces 0.8.
    p.setKickSettings ({ true, 1, 0.9f, 0.0f, 100.0f, 0.0f });
    a.store (15, "Perc + kick", "ffd98c5f");

    a.clean (2, 2);
    a.play (6);
    p.setSlotPitch (6, -5.0f);
    for (int step = 0; step < 32; ++step)
        a.sliceAt (step, step / 2, 3);
    a.decayPerBeat ([] (float phase) { return phase < 0.5f ? 0.8f : 0.35f; });
    a.store (16, "Slow and low", "ffe07a5f");
    // Pitch is reset after storing, since clean leaves it alone and the saved bank should hold
    // slot 6 at 0.
    p.setSlotPitch (6, 0.0f);
}

// The first presets were made with the previous document version; it reads the same.
void markEarlyPresets (juce::XmlElement& root)
{
    // Only presets with index 0 to 5 get version 27. The other presets and the root keep what
    // createStateXml wrote.
    if (auto* presets = root.getChildByName ("LocalPresets"))
        for (auto* slot : presets->getChildIterator())
            if (slot->getIntAttribute ("index") < 6)
                if (auto* session = slot->getChildByName ("Kovra"))
                    session->setAttribute ("version", 27);
}

// Walks the whole tree. Any path or sample attribute that starts with prefix loses it, so
// <folder>/kick-one-shot.wav becomes kick-one-shot.wav. Other values are left as they are.
void makeNamesBare (juce::XmlElement& e, const juce::String& prefix)
{
    for (const char* attribute : { "path", "sample" })
        if (const auto value = e.getStringAttribute (attribute); value.startsWith (prefix))
            e.setAttribute (attribute, value.substring (prefix.length()));

    for (auto* child : e.getChildIterator())
        makeNamesBare (*child, prefix);
}
} // namespace

int main (int argc, char** argv)
{
    // Usage errors return 2; every other failure returns 1.
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <DemoSamples folder> <output .kovra file>\n", argv[0]);
        return 2;
    }

    // Declared before the processor, so by reverse destruction order JUCE stays set up for the
    // processor's whole life.
    const juce::ScopedJuceInitialiser_GUI framework;
    // Relative arguments resolve against the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    KovraAudioProcessor p (false);
    Author a { p, folder };

    // 120 BPM matches the tempo the generator renders its loops at.
    p.tempo.store (120.0);
    a.loadBank();
    a.require (p.loadKick (a.wav (kickFile)), kickFile);

    // Each alias is keyed by the file's full path name.
    p.setFileAlias (a.wav ("groove-straight-1bar.wav").getFullPathName(), "Main groove");
    p.setFileAlias (a.wav ("broken-beat-2bar.wav").getFullPathName(), "Broken beat");
    p.setFileAlias (a.wav ("hats-and-perc-1bar.wav").getFullPathName(), "Hats & perc");

    authorPresets (a);

    // The live session is the first preset, with that preset lit.
    p.loadLocalPresetNow (0);
    p.activeLocalPreset.store (0);

    // This is the tree that the two passes below edit before it is written.
    auto root = p.createStateXml (true);
    markEarlyPresets (*root);
    // The prefix carries the trailing slash, so bare names start at the file name itself.
    makeNamesBare (*root, folder.getFullPathName() + "/");

    const auto text = root->toString();
    // Catches a full path left anywhere makeNamesBare does not look. The run fails instead of
    // writing a session tied to this machine's folder.
    if (text.contains (folder.getFullPathName()))
    {
        std::fprintf (stderr, "an absolute path is left in the document\n");
        return 1;
    }

    // The text is written without a Unicode byte-order mark and with line endings as toString
    // produced them; a failed write returns 1.
    if (! output.replaceWithText (text, false, false, nullptr))
    {
        std::fprintf (stderr, "cannot write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%s: %d bytes\n", output.getFullPathName().toRawUTF8(), (int) output.getSize());
    return 0;
}
