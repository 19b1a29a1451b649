#include "editor/logic/Layout.h"
#include "editor/logic/SessionFiles.h"
#include "editor/parts/Palette.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

using kovra::test::TempFolder;
using kovra::test::WindowRig;
using Access = EditorTestAccess;

namespace
{
/** A window whose "Load preset..." button is handed the file it should read. */
struct LoadRig
{
    LoadRig()
    {
        rig.show();
        rig.tick();
        Access::setSessionDialogs (*rig.editor, {
            [this] (kovra::session::Purpose, const juce::File&, std::function<void (const juce::File&)> done) { done (chosen); },
            [] (const juce::File&, std::function<void (bool)> done) { done (false); } });
    }

    /** What the load button reports for a file. */
    juce::String loadThroughTheButton (const juce::File& file)
    {
        chosen = file;
        auto* load = rig.find ("global_preset_load");
        rig.click (rig.editor->getLocalArea (load, load->getLocalBounds()).getCentre());
        kovra::test::pumpMessages (20);
        return Access::statusText (*rig.editor);
    }

    /** What the standalone's "Load a saved state..." does with a file: its bytes as a state. */
    juce::String loadAsSavedState (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        rig.processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        rig.tick();
        return Access::statusText (*rig.editor);
    }

    WindowRig rig;
    juce::File chosen;
};

/** The file list's row height at the window's default size. */
int computeRowHeight()
{
    return kovra::layout::computeMainLayout (kovra::layout::initialWidth, kovra::layout::initialHeight).fileRowHeight;
}

/** A session with loops in two slots and a kick, all in folder. */
std::unique_ptr<KovraAudioProcessor> sessionWithFilesIn (const juce::File& folder)
{
    folder.createDirectory();
    auto p = std::make_unique<KovraAudioProcessor> (false);
    EXPECT_TRUE (p->loadSlot (0, kovra::test::writeRampWav (folder.getChildFile ("a.wav"), 24000), false).wasOk());
    EXPECT_TRUE (p->loadSlot (1, kovra::test::writeDcWav (folder.getChildFile ("b.wav"), 12000), false).wasOk());
    EXPECT_TRUE (p->activateSlot (0).wasOk());
    EXPECT_TRUE (p->loadKick (kovra::test::writeDcWav (folder.getChildFile ("kick.wav"), 2000)).wasOk());
    p->tempo.store (97.0);
    return p;
}
} // namespace

TEST (SessionLoad, EachLoadPathReadsASavedDocumentAndASavedState)
{
    const TempFolder temp;
    const auto source = sessionWithFilesIn (temp.file ("src"));
    const auto expected = kovra::session::sessionDocumentText (*source);

    // "save" writes the document; the standalone's "Save current state..." the host-state block.
    const auto document = temp.file ("saved.kovra");
    ASSERT_EQ (kovra::session::saveSession (*source, document), "Preset saved: saved.kovra.");
    juce::MemoryBlock block;
    source->getStateInformation (block);
    const auto state = temp.file ("saved.state");
    ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));

    for (const auto& file : { document, state })
    {
        SCOPED_TRACE (file.getFileName());
        {
            LoadRig r;
            EXPECT_EQ (r.loadThroughTheButton (file), "Preset loaded: " + file.getFileName() + ".");
            EXPECT_TRUE (kovra::session::sessionDocumentText (r.rig.processor) == expected) << "the saved session, whole";
        }
        {
            LoadRig r;
            r.loadAsSavedState (file);
            EXPECT_FALSE (r.rig.processor.stateLoadRefused.load());
            EXPECT_EQ (r.rig.processor.stateLoadCounter.load(), 1);
            EXPECT_TRUE (kovra::session::sessionDocumentText (r.rig.processor) == expected) << "the saved session, whole";
        }
    }
}

TEST (SessionLoad, ARefusalOnEitherPathSaysWhatTheFileIs)
{
    const TempFolder temp;
    const auto wav = kovra::test::writeRampWav (temp.file ("loop.wav"), 4800);
    const auto foreign = temp.file ("other.xml");
    foreign.replaceWithText ("<Session version=\"28\"/>");
    const auto notes = temp.file ("notes.txt");
    notes.replaceWithText ("a shopping list");

    struct Case
    {
        juce::File file;
        juce::String why;
    };

    const Case cases[] = {
        { wav, "the file holds binary data, not a Kovra session." },
        { foreign, "the file is an XML document with the root <Session>, not a Kovra session." },
        { notes, "the file is plain text, not a Kovra session." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        LoadRig r;
        const auto before = kovra::session::sessionDocumentText (r.rig.processor);

        EXPECT_EQ (r.loadThroughTheButton (c.file), "Not loaded: " + c.why);
        EXPECT_EQ (r.loadAsSavedState (c.file), "State not loaded: " + c.why);
        EXPECT_FALSE (r.rig.processor.stateLoadRefused.load()) << "the window took the report";
        EXPECT_TRUE (kovra::session::sessionDocumentText (r.rig.processor) == before) << "the session as it was";
    }
}

TEST (SessionLoad, MissingFilesAreCountedInTheStatusAndTheirRowsStruckThrough)
{
    const TempFolder temp;
    const auto source = sessionWithFilesIn (temp.file ("src"));
    const auto document = temp.file ("moved.kovra");
    ASSERT_EQ (kovra::session::saveSession (*source, document), "Preset saved: moved.kovra.");
    const juce::Colour muted (kovra::palette::text::muted);

    // The line through the middle of row 1's name ("b"), where a missing file is struck through.
    const auto rowOneIsStruckThrough = [&muted] (LoadRig& r)
    {
        r.rig.tick();
        auto& list = Access::fileList (*r.rig.editor);
        const auto row = r.rig.editor->getLocalArea (&list, list.getRowPosition (1, true));
        EXPECT_EQ (row.getHeight(), computeRowHeight()) << "the layout stays";
        const auto image = r.rig.snapshot();
        const int nameWidth = juce::roundToInt (juce::Font (13.0f).getStringWidthFloat ("b"));
        for (int x = row.getX() + 40; x < row.getX() + 40 + nameWidth; ++x)
            if (image.getPixelAt (x, row.getY() + row.getHeight() / 2) != muted)
                return false;
        return true;
    };

    {
        // A fresh window each time: a processor that decoded a file before keeps it after it moved.
        LoadRig r;
        EXPECT_EQ (r.loadThroughTheButton (document), "Preset loaded: moved.kovra.");
        EXPECT_FALSE (rowOneIsStruckThrough (r));
    }

    ASSERT_TRUE (temp.file ("src").moveFileTo (temp.file ("elsewhere")));
    {
        LoadRig r;
        EXPECT_EQ (r.loadThroughTheButton (document),
                   "Preset loaded: moved.kovra. 3 files are missing: \"find missing\" relinks them.");
        EXPECT_TRUE (rowOneIsStruckThrough (r));
    }

    // Two files back: one missing, said in the singular.
    ASSERT_TRUE (temp.file ("elsewhere").moveFileTo (temp.file ("src")));
    ASSERT_TRUE (temp.file ("src").getChildFile ("kick.wav").deleteFile());
    {
        LoadRig r;
        EXPECT_EQ (r.loadThroughTheButton (document), "Preset loaded: moved.kovra. 1 file is missing: \"find missing\" relinks it.");
        EXPECT_FALSE (rowOneIsStruckThrough (r));

        // The same window loads the session again once b.wav went from the disk: it still holds
        // the loop's audio and plays it, but the row says what the status says, since a restart
        // would find nothing to load.
        const auto b = temp.file ("src").getChildFile ("b.wav");
        ASSERT_TRUE (b.moveFileTo (temp.file ("b.wav")));
        EXPECT_EQ (r.loadThroughTheButton (document), "Preset loaded: moved.kovra. 2 files are missing: \"find missing\" relinks them.");
        EXPECT_NE (r.rig.processor.loadedSlotsMask.load() & 2u, 0u) << "the held audio still plays";
        EXPECT_TRUE (rowOneIsStruckThrough (r));

        ASSERT_TRUE (temp.file ("b.wav").moveFileTo (b));
        EXPECT_EQ (r.loadThroughTheButton (document), "Preset loaded: moved.kovra. 1 file is missing: \"find missing\" relinks it.");
        EXPECT_FALSE (rowOneIsStruckThrough (r));
    }
}
