/*
 * Exercises the editor's file, kick, envelope and metronome popups, and the pure helpers behind
 * their texts. Most cases open a popup on a fresh BankRig through EditorTestAccess, find it with
 * findInside, and drive its controls directly with synchronous notifications. They then read the
 * processor back. The state helpers snapshot each popup's values as name-to-text maps, so
 * comparing before and after shows exactly which values moved and whether one undo restores them.
 * Each case calls closePopups before its rig goes away, so no call-out box stays modal.
 */
#include "tests/editor/PopupRig.h"

#include <cmath>
#include <map>

#include <unistd.h>

using namespace kovra::test;
using namespace kovra::popups;
using Access = EditorTestAccess;

namespace
{
// Expected status for each refused kick file; the FIFO and crafted-header cases both expect this
// exact text, while a cancelled chooser leaves the status as it was.
const juce::String kickRefused = "Kick: WAV missing, unreadable or too long (120 seconds maximum).";

/** The values a popup edits, by name, as text. */
using Values = std::map<juce::String, juce::String>;

// Reads slot 1, the slot every file-popup case opens. The colour is compared as ARGB hex, so a
// change in any channel shows. The name goes through getDisplayName, so alias edits show.
Values fileState (KovraAudioProcessor& p)
{
    const auto s = p.getSlotSettings (1);
    return { { "volume", juce::String (s.volume) },
             { "pitch", juce::String (s.pitch) },
             { "loop bars", juce::String (s.loopBars) },
             { "portion", juce::String (s.selectedPortion) },
             { "colour", juce::String::toHexString ((int) p.getSlotColour (1).getARGB()) },
             { "name", p.getDisplayName (p.getSamplePaths()[1]) } };
}

// triggerBeats is the value the popup's speed combo box writes.
Values kickState (KovraAudioProcessor& p)
{
    const auto k = p.getKickInfo().settings;
    return { { "speed", juce::String (k.triggerBeats) },
             { "volume", juce::String (k.volume) },
             { "in", juce::String (k.in) },
             { "out", juce::String (k.out) },
             { "pitch", juce::String (k.pitch) } };
}

// Min and max are both listed, so cases where one slider pushes the other can name two changed
// values.
Values envelopeState (KovraAudioProcessor& p)
{
    const auto d = p.getDecaySettings();
    return { { "attack", juce::String (d.attackMs) },
             { "release", juce::String (d.releaseMs) },
             { "sustain", juce::String (d.sustain) },
             { "min", juce::String (d.minMs) },
             { "max", juce::String (d.maxMs) } };
}

// Looks a control up by component ID anywhere under the popup and records a non-fatal failure
// naming the ID when nothing matches.
template <typename T>
T& byId (juce::Component& popup, const char* id)
{
    auto* c = findById<T> (popup, id);
    EXPECT_NE (c, nullptr) << id;
    return *c;
}

/** The n-th slider of a popup in child order (the popups' unnamed sliders). */
juce::Slider& nthSlider (juce::Component& popup, int n)
{
    // Only direct children are counted, and n is decremented only when the child is a slider; for
    // n = 2, two sliders are skipped and the third is returned.
    for (auto* child : popup.getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && n-- == 0)
            return *s;
    // The function-local static gives a valid reference to return after the failure, so the
    // caller's edit lands on a throwaway slider.
    ADD_FAILURE() << "no slider";
    static juce::Slider none;
    return none;
}

void setSlider (juce::Slider& s, double v)
{
    // With a synchronous notification, the listeners run before setValue returns, so processor
    // state can be read next without pumping messages.
    s.setValue (v, juce::sendNotificationSync);
}

void pick (juce::ComboBox& box, int id)
{
    // Synchronous for the same reason as setSlider: onChange has written to the processor before
    // the test reads it.
    box.setSelectedId (id, juce::sendNotificationSync);
}
} // namespace

// Checks the popups' value helpers without any window.
TEST (PopupTexts, MetronomeDecibelsKickSpanAndWindowLength)
{
    // Values at or below -60 read as silence; positive values carry an explicit plus sign; all
    // show one decimal.
    const std::pair<double, const char*> shown[] = { { -60.0, "-inf dB" }, { -75.0, "-inf dB" }, { 3.5, "+3.5 dB" },
                                                     { 0.0, "0.0 dB" },   { -12.0, "-12.0 dB" }, { 12.0, "+12.0 dB" } };
    for (const auto& [value, text] : shown)
        EXPECT_EQ (metronomeText (value), text);

    EXPECT_EQ (decibelsToGain (-60.0), 0.0f);
    // 12 dB is 10^(12/20) = 10^0.6, about 3.98 in gain.
    EXPECT_FLOAT_EQ (decibelsToGain (12.0), (float) std::pow (10.0, 0.6));
    // Zero gain and gains too small to matter both floor at -60 dB rather than going to minus
    // infinity.
    EXPECT_DOUBLE_EQ (gainToDecibels (0.0), -60.0);
    EXPECT_DOUBLE_EQ (gainToDecibels (1.0e-9), -60.0);
    EXPECT_NEAR (gainToDecibels (0.501187), -6.0, 1e-5);

    // Moving in to 80, past out at 50, stops it at 49.9, a tenth below out; moving out to 10,
    // below in at 30, stops it at 30.1.
    EXPECT_FLOAT_EQ (moveKickIn ({ 30.0f, 50.0f }, 80.0f).in, 49.9f);
    EXPECT_FLOAT_EQ (moveKickOut ({ 30.0f, 50.0f }, 10.0f).out, 30.1f);

    EXPECT_DOUBLE_EQ (windowBars (8, false, 0), 0.5);
    EXPECT_DOUBLE_EQ (windowBars (16, false, 0x80), 2.0);
    EXPECT_DOUBLE_EQ (windowBars (48, true, 0), 2.0);
    // The colour's half-transparent alpha is not kept: the text shows ff in its place.
    EXPECT_EQ (presetColourText (juce::Colour (0x8063eb85)), "ff63eb85");
}

TEST (Popups, EachControlsEditIsOneUndoStep)
{
    // setup prepares a slot before the history is cleared, open returns the popup, act drives
    // exactly one control, and state snapshots that popup's values.
    struct Case
    {
        const char* control;
        std::function<void (BankRig&)> setup;
        std::function<juce::Component* (BankRig&)> open;
        std::function<void (juce::Component&)> act;
        std::function<Values (KovraAudioProcessor&)> state;
        /** The values the control edits; every other value of its popup stays as it was. */
        juce::StringArray changes;
    };

    const auto nothing = [] (BankRig&) {};
    // Every file-popup case opens slot 1, the one slot BankRig (2) loads itself.
    const auto filePopup = [] (BankRig& r) -> juce::Component*
    {
        Access::openFilePopup (r.editor(), 1);
        return findInside<FilePopup> (r.editor());
    };
    const auto kickPopup = [] (BankRig& r) -> juce::Component*
    {
        Access::showKickPopup (r.editor());
        return findInside<KickPopup> (r.editor());
    };
    const auto envelopePopup = [] (BankRig& r) -> juce::Component*
    {
        Access::showEnvelopePopup (r.editor());
        return findInside<EnvelopePopup> (r.editor());
    };

    // Setups give the control something to change. The portion case sets four loop bars first, so
    // the portion box has sections to pick. The reset cases store a non-default colour or alias
    // first. Setting min decay to 800 pushes max up with it, and max to 30 pulls min down, so each
    // of those lists two changed values.
    const Case cases[] = {
        { "file volume", nothing, filePopup, [] (juce::Component& c) { setSlider (nthSlider (c, 0), 50.0); }, fileState, { "volume" } },
        { "file pitch", nothing, filePopup, [] (juce::Component& c) { setSlider (byId<juce::Slider> (c, "popup_file_pitch"), 5.0); }, fileState, { "pitch" } },
        { "loop bars", nothing, filePopup, [] (juce::Component& c) { pick (byId<juce::ComboBox> (c, "popup_loop_bars"), 4); }, fileState, { "loop bars" } },
        { "portion", [] (BankRig& r) { r.processor().setSlotLoopBars (1, 4); }, filePopup,
          [] (juce::Component& c) { pick (byId<juce::ComboBox> (c, "popup_file_portion"), 3); }, fileState, { "portion" } },
        { "apply colour", nothing, filePopup,
          [] (juce::Component& c)
          {
              // The colour reaches the slot only through the apply button's onClick, which is
              // called directly rather than clicked.
              byId<juce::ColourSelector> (c, "popup_file_colour").setCurrentColour (juce::Colour (0xff336699));
              byId<juce::Button> (c, "apply_file_colour").onClick();
          },
          fileState, { "colour" } },
        { "default colour", [] (BankRig& r) { r.processor().setSlotColour (1, 0xff445566); }, filePopup,
          [] (juce::Component& c) { byId<juce::Button> (c, "reset_file_colour").onClick(); }, fileState, { "colour" } },
        { "alias by Return", nothing, filePopup,
          [] (juce::Component& c)
          {
              // setText followed by a direct onReturnKey call stands for typing and pressing
              // Return in the alias field.
              auto& field = byId<juce::TextEditor> (c, "file_alias");
              field.setText ("My Loop");
              field.onReturnKey();
          },
          fileState, { "name" } },
        { "alias reset", [] (BankRig& r) { r.processor().setFileAlias (r.pathOf (1), "Old name"); }, filePopup,
          [] (juce::Component& c) { byId<juce::Button> (c, "reset_file_alias").onClick(); }, fileState, { "name" } },
        { "kick speed", nothing, kickPopup, [] (juce::Component& c) { pick (byId<juce::ComboBox> (c, "kick_speed"), 2); }, kickState, { "speed" } },
        { "kick volume", nothing, kickPopup, [] (juce::Component& c) { setSlider (byId<juce::Slider> (c, "kick_volume"), -6.0); }, kickState, { "volume" } },
        { "kick in", nothing, kickPopup, [] (juce::Component& c) { setSlider (byId<juce::Slider> (c, "kick_in"), 20.0); }, kickState, { "in" } },
        { "kick out", nothing, kickPopup, [] (juce::Component& c) { setSlider (byId<juce::Slider> (c, "kick_out"), 60.0); }, kickState, { "out" } },
        { "kick pitch", nothing, kickPopup, [] (juce::Component& c) { setSlider (byId<juce::Slider> (c, "kick_pitch"), -3.0); }, kickState, { "pitch" } },
        { "attack", nothing, envelopePopup, [] (juce::Component& c) { setSlider (nthSlider (c, 0), 100.0); }, envelopeState, { "attack" } },
        { "release", nothing, envelopePopup, [] (juce::Component& c) { setSlider (nthSlider (c, 1), 200.0); }, envelopeState, { "release" } },
        { "sustain", nothing, envelopePopup, [] (juce::Component& c) { setSlider (nthSlider (c, 2), 0.5); }, envelopeState, { "sustain" } },
        { "min decay above max", nothing, envelopePopup, [] (juce::Component& c) { setSlider (nthSlider (c, 3), 800.0); }, envelopeState, { "min", "max" } },
        { "max decay below min", nothing, envelopePopup, [] (juce::Component& c) { setSlider (nthSlider (c, 4), 30.0); }, envelopeState, { "max", "min" } },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case, so one case's edits and popups cannot leak into the next.
        BankRig r (2);
        c.setup (r);
        // The tick and the history clear come after setup, so whatever setup did leaves no undo
        // step; any step found later must come from act.
        r.rig.tick();
        r.processor().clearEditHistory();
        auto* popup = c.open (r);
        ASSERT_NE (popup, nullptr) << c.control;
        const auto before = c.state (r.processor());

        c.act (*popup);

        const auto after = c.state (r.processor());
        // Each value must differ after the act exactly when the case lists it: an unlisted change
        // fails, and so does a listed value that stayed the same.
        for (const auto& [value, shown] : before)
            EXPECT_EQ (after.at (value) != shown, c.changes.contains (value)) << c.control << " and the " << value;
        // Slot 0 is expected to keep a volume of 1.0, so a popup writing to the wrong slot shows
        // here.
        EXPECT_EQ (r.processor().getSlotSettings (0).volume, 1.0f) << c.control << ": the edited slot is not the popup's";
        // One undo must restore the whole snapshot and leave no step behind; together these prove
        // the edit was exactly one undo step.
        ASSERT_TRUE (r.processor().undoLastEdit()) << c.control;
        EXPECT_EQ (c.state (r.processor()), before) << c.control;
        EXPECT_FALSE (r.processor().hasUndoStep()) << c.control;
        closePopups();
    }
}

// Setting min to 800 raises max to 800. Then setting max to 30 lowers min to 30, and the min
// slider itself shows 30.
TEST (Popups, MinAndMaxDecayPushEachOtherAndKickInStaysBelowOut)
{
    BankRig r (1);
    Access::showEnvelopePopup (r.editor());
    auto& envelope = *findInside<EnvelopePopup> (r.editor());
    setSlider (nthSlider (envelope, 3), 800.0);
    EXPECT_EQ (r.processor().getDecaySettings().maxMs, 800.0f);
    setSlider (nthSlider (envelope, 4), 30.0);
    EXPECT_EQ (r.processor().getDecaySettings().minMs, 30.0f);
    EXPECT_EQ (nthSlider (envelope, 3).getValue(), 30.0);
    closePopups();

    Access::showKickPopup (r.editor());
    auto& kick = *findInside<KickPopup> (r.editor());
    setSlider (byId<juce::Slider> (kick, "kick_out"), 50.0);
    // With out at 50, asking for in at 80 stops at 49.9 in both the processor and the slider, as
    // moveKickIn does in the pure test.
    setSlider (byId<juce::Slider> (kick, "kick_in"), 80.0);
    EXPECT_FLOAT_EQ (r.processor().getKickInfo().settings.in, 49.9f);
    EXPECT_NEAR (byId<juce::Slider> (kick, "kick_in").getValue(), 49.9, 1e-4);
    closePopups();
}

TEST (Popups, TheFilePopupClosesWhenItsSlotsFileChanges)
{
    struct Case
    {
        const char* change;
        std::function<void (BankRig&)> apply;
        bool closes;
    };
    // Loading, moving or clearing slot 1 must close its popup. A load of another slot must not. An
    // undone load inside a transaction is also expected to leave the popup open.
    const Case cases[] = {
        { "another file loaded into the slot", [] (BankRig& r) { r.processor().loadSlot (1, r.wav ("other.wav"), false); }, true },
        { "the slot moved away", [] (BankRig& r) { r.processor().moveSlot (1, 2); }, true },
        { "the slot cleared", [] (BankRig& r) { r.processor().clearSlot (1); }, true },
        { "an undo of the file's load",
          [] (BankRig& r)
          {
              r.processor().beginEditTransaction();
              r.processor().loadSlot (1, r.wav ("other.wav"), false);
              r.processor().endEditTransaction();
              r.processor().undoLastEdit();
          },
          false },
        { "another slot changed", [] (BankRig& r) { r.processor().loadSlot (2, r.wav ("other.wav"), false); }, false },
    };

    for (const auto& c : cases)
    {
        BankRig r (3);
        Access::openFilePopup (r.editor(), 1);
        ASSERT_NE (findInside<FilePopup> (r.editor()), nullptr);

        c.apply (r);
        const auto closed = [&r] { return findInside<FilePopup> (r.editor()) == nullptr; };
        // A close is awaited until it happens; an absence of closing cannot be awaited, so those
        // cases give the popup a fixed 150 ms to close wrongly.
        if (c.closes)
            pumpMessagesUntil (closed);
        else
            pumpMessages (150);

        EXPECT_EQ (closed(), c.closes) << c.change;
        closePopups();
    }
}

TEST (Popups, TheKickLoaderRefusesAFifoAndACraftedHeaderWithoutHanging)
{
    struct Case
    {
        const char* file;
        std::function<juce::Array<juce::File> (BankRig&)> chosen;
        juce::String status;
        bool undoStep;
    };
    // A normal WAV loads, shows its name and makes an undo step. The FIFO and the short file whose
    // header declares far more audio than it holds are refused with kickRefused. An empty answer
    // stands for a cancelled chooser.
    const Case cases[] = {
        { "x.wav", [] (BankRig& r) { return juce::Array<juce::File> { r.wav ("x.wav") }; }, "Kick : x.wav", true },
        { "a FIFO", [] (BankRig& r) { return juce::Array<juce::File> { makeFifo (r.folder.file ("pipe.wav")) }; }, kickRefused, false },
        { "a crafted header", [] (BankRig& r) { return juce::Array<juce::File> { writeCraftedWav (r.folder.file ("big.wav")) }; }, kickRefused, false },
        { "nothing (cancelled)", [] (BankRig&) { return juce::Array<juce::File>(); }, "untouched", false },
    };

    for (const auto& c : cases)
    {
        BankRig r (1);
        // The status is preset to "untouched", so the cancelled case can prove the loader wrote no
        // status at all.
        Access::setStatusText (r.editor(), "untouched");
        // The editor's chooser is replaced by one answering with this case's files, so no dialog
        // opens.
        Access::setFileChooserLauncher (r.editor(), chooserAnswering (c.chosen (r)));
        Access::showKickPopup (r.editor());
        auto* popup = findInside<KickPopup> (r.editor());
        ASSERT_NE (popup, nullptr);

        // onClick runs the load inline; if the loader waited on the pipe's writer or read the
        // declared data, this call would not return and the test would hang.
        byId<juce::Button> (*popup, "kick_load").onClick();

        EXPECT_EQ (r.status(), c.status) << c.file;
        EXPECT_EQ (r.processor().hasUndoStep(), c.undoStep) << c.file;
        // A kick is present exactly when an undo step was made, so a refused file leaves the
        // previous kick state alone.
        EXPECT_EQ (r.processor().getKickInfo().kick != nullptr, c.undoStep) << c.file;
        closePopups();
    }
}

// A session can name any folder; the file manager must get it as data, never as shell text.
TEST (Popups, RevealHandsTheFolderToXdgOpenAsOneArgumentWithoutAShell)
{
    BankRig r (2);
    // The folder name holds command substitution, backticks and quotes; any shell parsing it would
    // run touch and create files named pwned.
    const auto folder = r.folder.file ("a $(touch pwned) `touch pwned2` \"q\"");
    ASSERT_TRUE (folder.createDirectory());
    const auto loop = writeRampWav (folder.getChildFile ("x.wav"), 4800, 48000.0, 1);
    ASSERT_TRUE (r.processor().loadSlot (1, loop, false).wasOk());
    r.rig.tick();

    std::vector<juce::StringArray> launched;
    // The launcher is replaced by one that records each argument list and reports success, so
    // nothing is really started.
    Access::setProcessLauncher (r.editor(), [&launched] (const juce::StringArray& args)
    {
        launched.push_back (args);
        return true;
    });

    Access::openFilePopup (r.editor(), 1);
    auto* popup = findInside<FilePopup> (r.editor());
    ASSERT_NE (popup, nullptr);
    auto& reveal = byId<juce::Button> (*popup, "reveal_file_in_explorer");
    EXPECT_TRUE (reveal.isEnabled());
    reveal.onClick();

    ASSERT_EQ (launched.size(), 1u);
    // Exactly two arguments: the program and the folder's full path as one unsplit string, not the
    // loop file itself.
    EXPECT_EQ (launched[0], juce::StringArray ("xdg-open", folder.getFullPathName()));
    // No pwned file in the working directory means nothing evaluated the substitution.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    closePopups();

    // A slot whose folder is gone opens nothing; an emptied slot cannot reveal.
    EXPECT_FALSE (revealInFileManager (r.folder.file ("gone/x.wav").getFullPathName(), [&launched] (const juce::StringArray& a)
    {
        launched.push_back (a);
        return true;
    }));
    // The count is still one: a path whose folder is gone makes revealInFileManager return false
    // before calling the launcher.
    EXPECT_EQ (launched.size(), 1u);

    // After the slot is cleared and ticked, a reopened popup disables reveal.
    r.processor().clearSlot (1);
    r.rig.tick();
    Access::openFilePopup (r.editor(), 1);
    EXPECT_FALSE (byId<juce::Button> (*findInside<FilePopup> (r.editor()), "reveal_file_in_explorer").isEnabled());
    closePopups();
}

namespace
{
/** Children of this process that have finished and not been reaped. */
int zombieChildren()
{
    // Scans every directory in /proc. Directories without a stat file yield empty text and too few
    // fields, so they are skipped.
    int zombies = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // After the last ')' the first field is the state letter and the second is the parent's
        // pid; Z with our pid is an unreaped child.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
            ++zombies;
    }
    return zombies;
}
} // namespace

// Programs started for "reveal" and About never stay behind as finished children.
TEST (Popups, LaunchedProgramsLeaveNoChildToReap)
{
    // Starting from zero ensures any zombie counted later comes from these launches.
    ASSERT_EQ (zombieChildren(), 0);
    // true exits at once and sleep after 200 ms; the 600 ms wait lets both finish, so any child
    // not reaped would be counted as a zombie.
    EXPECT_TRUE (launchProcess (juce::StringArray { "true" }));
    EXPECT_TRUE (launchProcess (juce::StringArray { "sleep", "0.2" }));
    juce::Thread::sleep (600);
    EXPECT_EQ (zombieChildren(), 0);
}

TEST (Popups, TheMetronomeVolumeIsNotUndoable)
{
    BankRig r (1);
    r.processor().setMetronomeVolume (0.0f);
    Access::showMetronomePopup (r.editor());
    auto* popup = findInside<VolumePopup> (r.editor());
    ASSERT_NE (popup, nullptr);
    auto& slider = byId<juce::Slider> (*popup, "metronome_volume");
    // A stored volume of 0 sits at the slider's floor of -60 and shows as silence.
    EXPECT_EQ (slider.getValue(), -60.0);
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "-inf dB");

    // "+12" is parsed by the slider's own text-to-value function, as typed text would be.
    slider.setValue (slider.getValueFromText ("+12"), juce::sendNotificationSync);

    // +12 dB is expected to land exactly on the processor's maximum metronome volume.
    EXPECT_FLOAT_EQ (r.processor().metronomeVolume.load(), KovraAudioProcessor::maxMetronomeVolume);
    EXPECT_FALSE (r.processor().hasUndoStep());
    closePopups();
}

// A popup left open would outlive its window and keep the process modal.
TEST (Popups, ClosingTheWindowTakesItsPopupsWithIt)
{
    BankRig r (2);
    Access::openFilePopup (r.editor(), 1);
    Access::showKickPopup (r.editor());
    // SafePointers turn null when their components are deleted, so they can be checked after the
    // window is gone.
    const juce::Component::SafePointer<juce::Component> file (findInside<FilePopup> (r.editor()));
    const juce::Component::SafePointer<juce::Component> kick (findInside<KickPopup> (r.editor()));
    ASSERT_TRUE (file != nullptr && kick != nullptr);

    r.rig.close();
    // Messages are pumped so the call-out boxes get to delete themselves after the window closes.
    pumpMessages (20);

    EXPECT_EQ (file.getComponent(), nullptr);
    EXPECT_EQ (kick.getComponent(), nullptr);
    // No modal components remain, so nothing left over holds the process modal.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (Popups, TheFilePopupsSectionsFollowTheLoopAndTheWindow)
{
    struct Case
    {
        int matrixSlices, loopBars;
        double storedPortion;
        juce::StringArray items;
        int selected;
        bool enabled;
    };
    // Slice count and loop bars decide how the portion box splits the loop. One-item boxes are
    // disabled. Item ids are not positions: the 32-slice case has two items yet selects id 3.
    const Case cases[] = {
        { 8, 2, 1.5, { "half 1/4", "half 2/4", "half 3/4", "half 4/4" }, 4, true },
        { 16, 1, 0.0, { "section 1/1" }, 1, false },
        { 32, 4, 2.0, { "bars 1-2", "bars 3-4" }, 3, true },
        { 64, 1, 0.0, { "bar 1 x4" }, 1, false },
    };

    for (const auto& c : cases)
    {
        BankRig r (2);
        r.processor().portionCode.store (1); // whole-step grid: 16 slices per bar
        r.processor().matrixSlices.store (c.matrixSlices);
        r.processor().setSlotLoopBars (1, c.loopBars);
        r.processor().setSlotPortion (1, c.storedPortion);
        Access::openFilePopup (r.editor(), 1);
        auto& box = byId<juce::ComboBox> (*findInside<FilePopup> (r.editor()), "popup_file_portion");

        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));
        EXPECT_EQ (items, c.items) << items.joinIntoString (",") << " for " << c.matrixSlices << " slices, " << c.loopBars << " bars";
        EXPECT_EQ (box.getSelectedId(), c.selected) << c.matrixSlices;
        EXPECT_EQ (box.isEnabled(), c.enabled) << c.matrixSlices;
        closePopups();
    }

    // Half-bar windows: a pick stores its start in bars; new loop bars rebuild the items at once,
    // and the main window's controls follow when the popup's slot is the edited one.
    BankRig r (2);
    r.processor().portionCode.store (1);
    r.processor().matrixSlices.store (8);
    r.processor().setSlotLoopBars (0, 2);
    r.rig.tick();
    Access::openFilePopup (r.editor(), 0);
    auto& popup = *findInside<FilePopup> (r.editor());
    auto& portion = byId<juce::ComboBox> (popup, "popup_file_portion");
    // On a two-bar loop with half-bar windows, id 3 stores a start of 1.0 bar.
    pick (portion, 3);
    EXPECT_DOUBLE_EQ (r.processor().getSlotSettings (0).selectedPortion, 1.0);

    // Dropping to one loop bar leaves two half-bar items at once, and the main window's loop-bar
    // box shows 1 too, because slot 0 is the edited slot.
    pick (byId<juce::ComboBox> (popup, "popup_loop_bars"), 1);
    EXPECT_EQ (portion.getNumItems(), 2);
    EXPECT_EQ (portion.getItemText (1), "half 2/2");
    EXPECT_EQ (r.rig.findAs<juce::ComboBox> ("file_loop_bars")->getSelectedId(), 1);
    closePopups();
}

TEST (Popups, TheAliasFieldIsCappedAndEscapeRestoresTheShownName)
{
    BankRig r (2);
    const auto path = r.pathOf (1);
    r.processor().setFileAlias (path, "Stored");
    Access::openFilePopup (r.editor(), 1);
    auto& popup = *findInside<FilePopup> (r.editor());
    auto& field = byId<juce::TextEditor> (popup, "file_alias");
    EXPECT_EQ (field.getText(), "Stored");

    // 300 characters inserted after clearing are cut to maxAliasLength.
    field.setText ({});
    field.insertTextAtCaret (juce::String::repeatedString ("y", 300));
    EXPECT_EQ (field.getText().length(), kovra::popups::maxAliasLength);

    // Escape puts back the stored alias and leaves the processor's name unchanged.
    field.onEscapeKey();
    EXPECT_EQ (field.getText(), "Stored");
    EXPECT_EQ (r.processor().getDisplayName (path), "Stored");

    // Resetting shows the file's own name, l1, in both the field and the popup's title label.
    byId<juce::Button> (popup, "reset_file_alias").onClick();
    EXPECT_EQ (field.getText(), "l1");
    EXPECT_EQ (findInside<juce::Label> (popup)->getText(), "File 1 / l1");
    closePopups();
}
