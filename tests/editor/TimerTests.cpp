#include "editor/logic/Layout.h"
#include "editor/logic/RefreshText.h"
#include "editor/logic/SessionFiles.h"

#include "tests/support/WindowRig.h"
#include "tests/support/ProcessorProbe.h"
#include "tests/support/RendererProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kovra::test
{
namespace
{
using Access = EditorTestAccess;

/** Points HOME at a temporary folder while a primary processor reads and writes its demo preference. */
class ScopedHome
{
public:
    ScopedHome() : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    TempFolder folder;

private:
    juce::String previous;
};

/** An editor on screen whose first tick and frames have run, so that only changes count. */
struct SettledRig
{
    SettledRig()
    {
        rig.show();
        rig.tick();
        pumpMessages (100);
    }

    /** Ticks and lets the window paint what they asked for. */
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            rig.tick();
            pumpMessages();
        }
    }

    WindowRig rig;
};

bool contains (const Access::RepaintList& list, juce::Rectangle<int> r)
{
    for (int i = 0; i < list.count; ++i)
        if (list.areas[(size_t) i] == r)
            return true;
    return false;
}

juce::Rectangle<int> grown (juce::Rectangle<int> r)
{
    return r.expanded (1);
}
} // namespace

TEST (TimerText, RamLabelRepeatRatesAndPortionChoices)
{
    EXPECT_EQ (refresh::wavRamText (3221225472LL), "WAV RAM 3.0 GiB");
    EXPECT_EQ (refresh::wavRamText (52428800LL), "WAV RAM 50.0 MiB");
    EXPECT_EQ (refresh::wavRamText (0), "WAV RAM 0.0 MiB");
    EXPECT_EQ (refresh::wavRamText (1073741823LL), "WAV RAM 1024.0 MiB");

    EXPECT_EQ (refresh::repeatRateText (0, false), "64");
    EXPECT_EQ (refresh::repeatRateText (5, true), "2T");

    using Choices = std::vector<refresh::PortionChoice>;
    struct Case { int loopBars; double windowBars; Choices choices; };
    for (const auto& c : std::vector<Case> {
             { 1, 0.5, { { 1, "half 1/2" }, { 2, "half 2/2" } } },
             { 2, 0.5, { { 1, "half 1/4" }, { 2, "half 2/4" }, { 3, "half 3/4" }, { 4, "half 4/4" } } },
             { 2, 1.0, { { 1, "section 1/2" }, { 2, "section 2/2" } } },
             { 4, 2.0, { { 1, "bars 1-2" }, { 3, "bars 3-4" } } },
             { 1, 4.0, { { 1, "bar 1 x4" } } },
             { 2, 4.0, { { 1, "bar 1 x2" } } } })
        EXPECT_EQ (refresh::portionChoices (c.loopBars, c.windowBars), c.choices) << c.loopBars << " / " << c.windowBars;

    EXPECT_EQ (refresh::portionChoiceId (2.0, 2.0), 3);
    EXPECT_EQ (refresh::portionChoiceId (0.5, 0.5), 2);
}

TEST (TimerRefresh, IdleTicksRepaintNothingAndRenderNoCache)
{
    SettledRig s;
    auto& e = *s.rig.editor;
    const auto repaints = Access::fullRepaintCount (e);
    const auto renders = Access::waveformRenders (e);
    const auto trail = Access::trailRebuilds (e);
    const auto decay = Access::decayPathRebuilds (e);
    const auto layers = Access::layerRenders (e);
    EXPECT_GE (renders, 1);

    s.ticks (100);

    EXPECT_EQ (Access::layerRenders (e), layers);
    EXPECT_EQ (Access::fullRepaintCount (e), repaints);
    EXPECT_EQ (Access::waveformRenders (e), renders);
    EXPECT_EQ (Access::trailRebuilds (e), trail);
    EXPECT_EQ (Access::decayPathRebuilds (e), decay);
}

TEST (TimerRefresh, OneProcessorSideChangeRepaintsTheWindowOnce)
{
    TempFolder folder;
    const auto wav = writeRampWav (folder.file ("loop.wav"), 48000);

    struct Case
    {
        const char* name;
        std::function<void (KovraAudioProcessor&)> change;
    };

    for (const auto& c : std::vector<Case> {
             { "cell", [] (KovraAudioProcessor& p) { p.setMatrixCell (3, 7, 1); } },
             { "alias", [&] (KovraAudioProcessor& p) { p.setFileAlias (p.getSamplePaths()[0], "Renamed"); } },
             { "load", [&] (KovraAudioProcessor& p) { p.loadSlot (1, wav, false); } } })
    {
        SCOPED_TRACE (c.name);
        SettledRig s;
        auto& p = s.rig.processor;
        p.loadSlot (0, wav, false);
        s.ticks (2);
        const auto before = Access::fullRepaintCount (*s.rig.editor);

        c.change (p);
        s.ticks (5);
        pumpMessages (120);

        EXPECT_EQ (Access::fullRepaintCount (*s.rig.editor), before + 1);
    }
}

TEST (TimerRefresh, AChangedMatrixBackgroundRendersOnce)
{
    SettledRig s;
    const auto renders = Access::waveformRenders (*s.rig.editor);

    s.rig.processor.setMatrixSlices (32);
    s.ticks (5);

    // The window paints when the framework's repaint comes round; then no more renders follow.
    EXPECT_TRUE (pumpMessagesUntil ([&s, renders] { return Access::waveformRenders (*s.rig.editor) > renders; }));
    pumpMessages (120);
    EXPECT_EQ (Access::waveformRenders (*s.rig.editor), renders + 1);
}

TEST (TimerRefresh, AProcessorSideLoadShowsInTheFileListWithinOneTick)
{
    TempFolder folder;
    const auto wav = writeRampWav (folder.file ("loop.wav"), 48000);
    WindowRig rig;
    rig.open();
    rig.tick();
    ASSERT_TRUE (Access::cachedBankPaths (*rig.editor).isEmpty());

    ASSERT_TRUE (rig.processor.loadSlot (0, wav, false).wasOk());
    rig.tick();

    EXPECT_EQ (Access::cachedBankPaths (*rig.editor), juce::StringArray (wav.getFullPathName()));
}

TEST (TimerRefresh, TheTempoSliderFollowsARestoredSession)
{
    juce::MemoryBlock state;
    {
        KovraAudioProcessor saved (false);
        saved.tempo = 97.0;
        saved.getStateInformation (state);
    }

    WindowRig rig;
    rig.open();
    rig.tick();
    auto* tempo = rig.findAs<juce::Slider> ("tempo");
    ASSERT_EQ (tempo->getValue(), 120.0);

    rig.processor.setStateInformation (state.getData(), (int) state.getSize());
    rig.tick();

    EXPECT_EQ (tempo->getValue(), 97.0);
    EXPECT_EQ (rig.processor.tempo.load(), 97.0);
    EXPECT_FALSE (rig.processor.hasUndoStep());
}

// The DECAY header showed the value the audio thread last played: after a session was loaded
// while stopped, one from before the load, until playback started.
TEST (TimerRefresh, TheDecayHeaderShowsALoadedSessionsLaneWhileStopped)
{
    // The envelope spans 40 to 500 ms: level l reads 40 + 460 l ms. A two-bar lane has 128
    // points; straight, step 4 is beat 1, point 16, and bar 1 starts at point 64.
    struct Case
    {
        const char* name;
        std::function<void (KovraAudioProcessor&)> save, afterLoad;
        const char* header;
    };

    const auto lane = [] (float level, int point, float there)
    {
        return [=] (KovraAudioProcessor& p)
        {
            for (int i = 0; i < kovra::lanePoints; ++i)
                p.setDecayPoint (i, i == point ? there : level);
        };
    };
    const auto nothing = [] (KovraAudioProcessor&) {};

    const Case cases[] = {
        { "a flat lane", lane (0.25f, -1, 0.0f), nothing, "DECAY  /  155 ms" },
        { "the start offset's point", [&] (KovraAudioProcessor& p) { lane (0.25f, 16, 0.75f) (p); p.startOffset = 4; }, nothing,
          "DECAY  /  385 ms" },
        { "an edit loop's first point", lane (0.25f, 64, 0.9f), [] (KovraAudioProcessor& p) { p.editLoopBar = 1; },
          "DECAY  /  454 ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        const auto document = folder.file ("saved.kovra");
        {
            KovraAudioProcessor saved (false);
            c.save (saved);
            ASSERT_EQ (session::saveSession (saved, document), "Preset saved: saved.kovra.");
        }

        SettledRig s;
        auto& p = s.rig.processor;
        ASSERT_FALSE (p.playing.load());
        ASSERT_TRUE (session::loadSession (p, document).startsWith ("Preset loaded: saved.kovra."));
        c.afterLoad (p);
        s.ticks (2);

        EXPECT_EQ (Access::decayHeaderText (*s.rig.editor), c.header);
    }
}

TEST (TimerRefresh, NoTickOrFrameOpensAnEditTransaction)
{
    TempFolder folder;
    const auto wav = writeRampWav (folder.file ("loop.wav"), 48000);
    SettledRig s;
    auto& p = s.rig.processor;
    auto& e = *s.rig.editor;

    const std::vector<std::function<void()>> changes {
        [&] { p.loadSlot (0, wav, false); },
        [&] { p.selectEditedSlot (0); },
        [&] { p.setSlotVolume (0, 0.5f); p.setSlotPitch (0, 3.0f); p.setSlotLoopBars (0, 2); },
        [&] { p.masterVolume = 0.25f; p.tempo = 133.0; p.metronomeEnabled = true; },
        [&] { p.setTriplet (true); },
        [&] { p.setWorkspaceBars (4); p.setMatrixSlices (48); p.mouseQuantize = 8; },
        [&] { p.setLaunchMode (2); p.startOffset = 5; p.dualSlices = true; p.quantizeCursor = true; },
        [&] { p.sliceOrderEnabled = false; p.repeatEnabled = false; p.reverseLaneEnabled = false; p.decayLaneEnabled = false; },
        [&] { p.playing = true; p.currentStep = 3; p.lanePhase = 0.2f; p.peakLevel = 0.8f; p.hostSync = true; p.effectiveTempo = 101.0; },
    };

    double t = 100.0;
    for (const auto& change : changes)
    {
        change();
        s.ticks (2);
        Access::animateFrame (e, t += 0.016);
        Access::animateFrame (e, t += 0.016);
    }
    pumpMessages (200);

    EXPECT_EQ (p.editTransactionsBegun.load(), 0u);
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    EXPECT_FALSE (p.hasUndoStep());

    // The controls did follow: the refresh ran, it only never notified.
    EXPECT_EQ (s.rig.findAs<juce::Slider> ("master_volume")->getValue(), 25.0);
    EXPECT_EQ (s.rig.findAs<juce::Slider> ("tempo")->getValue(), 101.0);
    EXPECT_EQ (s.rig.findAs<juce::ComboBox> ("matrix_slices")->getSelectedId(), 48);
    EXPECT_EQ (s.rig.findAs<juce::Button> ("slice_order_enable")->getButtonText(), "off");
}

// A stopped window repainted the scope on every frame, though with no sound card, or with the
// silence a stopped transport renders, the scope shows the same picture wherever it stands.
TEST (TimerFrames, AStoppedFrameRepaintsTheScopeOnlyForWhatItDidNotShowYet)
{
    SettledRig s;
    auto& e = *s.rig.editor;
    auto& p = s.rig.processor;

    // The waveform box (20, 78, 344, 113) holds the scope 10 px in, 20 px short of the box's
    // inner height, grown by a pixel.
    const juce::Rectangle<int> scope (29, 87, 326, 75);
    const auto repaintsScope = [&] { return contains (Access::collectRepaintAreas (e), scope); };

    // What a device thread hands the scope: blocks of 512 samples of one value.
    const auto write = [&p] (int blocks, float value)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
                RendererProbe::pushScopeSample (p, value);
            RendererProbe::publishScopeBlock (p, 512);
        }
    };

    // No sound card: once the window has painted, a frame repaints nothing at all.
    Access::collectRepaintAreas (e);
    s.rig.snapshot();
    const auto idle = Access::collectRepaintAreas (e);
    EXPECT_EQ (idle.count, 0);
    EXPECT_EQ (idle.rowMask, 0);

    // A device starts and hands over a second and a half of the stopped transport's silence.
    p.prepareToPlay (48000.0, 512);
    write (141, 0.0f);
    EXPECT_TRUE (repaintsScope());
    s.rig.snapshot();

    // More of it shows the same, wherever the scope stands.
    write (19, 0.0f);
    EXPECT_FALSE (repaintsScope());

    // Sound does not.
    write (10, 0.5f);
    EXPECT_TRUE (repaintsScope());
}

TEST (TimerFrames, APlayingFrameRepaintsThePlayHeadsWhereTheyStoodAndStandAndTheLitStep)
{
    SettledRig s;
    auto& e = *s.rig.editor;
    auto& p = s.rig.processor;
    const auto l = layout::computeMainLayout (1200, 830);
    const int steps = p.workspaceBars.load() * 16;
    Access::collectRepaintAreas (e);

    p.playing = true;
    p.currentStep = 4;
    p.transportPhase = 0.1f;
    p.lanePhase = 0.25f;
    const auto playing = Access::collectRepaintAreas (e);

    const auto so = l.sliceOrderLane, rp = l.repeatLane, t = l.transportBar;
    // A 1.5-px line at x spans floor(x − 0.75) − 1 to ceil(x + 0.75) + 1, and a pixel above and below.
    const auto stepPlayhead = [&] (float x)
    {
        const int left = (int) std::floor (x - 0.75f) - 1;
        return juce::Rectangle<int> (left, so.getY() - 1, (int) std::ceil (x + 0.75f) + 1 - left, rp.getBottom() - so.getY() + 2);
    };
    const auto column = [&] (juce::Rectangle<int> lane, int step)
    {
        const float d = (float) lane.getWidth() / (float) steps;
        const int left = (int) std::floor ((float) lane.getX() + (float) step * d);
        const int right = (int) std::ceil ((float) lane.getX() + (float) (step + 1) * d);
        return juce::Rectangle<int> (left - 1, lane.getY() - 1, right - left + 2, lane.getHeight() + 2);
    };

    EXPECT_TRUE (contains (playing, stepPlayhead (20.0f + 862.0f * 0.25f)));
    EXPECT_TRUE (contains (playing, column (so, 4)));
    EXPECT_TRUE (contains (playing, column (rp, 4)));
    // The transport's 2-px playhead at 0.1 of the bar.
    const float tx = (float) t.getX() + (float) t.getWidth() * 0.1f;
    const int tl = (int) std::floor (tx - 1.0f) - 1;
    EXPECT_TRUE (contains (playing, { tl, t.getY() - 1, (int) std::ceil (tx + 1.0f) + 1 - tl, t.getHeight() + 2 }));
    for (const auto& lane : { so, rp, l.reverseLane, l.decayLane, t })
        EXPECT_FALSE (contains (playing, grown (lane))) << "no lane repaints whole while it only plays";

    p.lanePhase = 0.5f;
    const auto next = Access::collectRepaintAreas (e);
    EXPECT_TRUE (contains (next, stepPlayhead (20.0f + 862.0f * 0.25f)));
    EXPECT_TRUE (contains (next, stepPlayhead (20.0f + 862.0f * 0.5f)));
    EXPECT_FALSE (contains (next, column (so, 4))) << "the lit step has not changed";

    p.currentStep = 5;
    const auto stepped = Access::collectRepaintAreas (e);
    for (const int step : { 4, 5 })
        for (const auto& lane : { so, rp })
            EXPECT_TRUE (contains (stepped, column (lane, step)));

    // The step that plays lights the active slot's row: old and new rows repaint.
    p.activeSlot = 2;
    EXPECT_EQ (Access::collectRepaintAreas (e).rowMask, 1 << 2);
}

// The playing slot's row is drawn lit while a step plays: when the host stops, the row goes
// dark although the slot stays the same.
TEST (TimerFrames, ThePlayingRowRepaintsWhenTheHostStops)
{
    SettledRig s;
    auto& e = *s.rig.editor;
    auto& p = s.rig.processor;
    p.activeSlot = 3;
    p.playing = true;
    p.currentStep = 4;
    EXPECT_NE (Access::collectRepaintAreas (e).rowMask & (1 << 3), 0);
    EXPECT_EQ (Access::collectRepaintAreas (e).rowMask, 0) << "nothing changed";

    p.playing = false;
    p.currentStep = -1;
    EXPECT_EQ (Access::collectRepaintAreas (e).rowMask, 1 << 3);
}

TEST (TimerFrames, TheMeterDecaysPerFrameAndAHiddenEditorRestartsItsClock)
{
    SettledRig s;
    auto& e = *s.rig.editor;
    auto& p = s.rig.processor;

    p.peakLevel = 1.0f;
    Access::animateFrame (e, 1000.0);
    const float first = Access::meterLevel (e);
    EXPECT_FLOAT_EQ (first, 1.0f);
    EXPECT_EQ (p.peakLevel.load(), 0.0f);

    Access::animateFrame (e, 1000.1);
    EXPECT_NEAR (Access::meterLevel (e), std::pow (0.9, 6.0), 1.0e-4);

    for (int i = 0; i < 200 && Access::meterLevel (e) > 0.0f; ++i)
        Access::animateFrame (e, 1000.1 + 0.1 * (i + 1));
    EXPECT_EQ (Access::meterLevel (e), 0.0f);

    // Hidden with the meter up, the editor forgets its clock: the first frame after showing
    // again decays it by one 60th of a second, not by the whole time it was hidden.
    p.peakLevel = 1.0f;
    Access::animateFrame (e, 1100.0);
    ASSERT_EQ (Access::meterLevel (e), 1.0f);
    e.setVisible (false);
    Access::animateFrame (e, 2000.0);
    e.setVisible (true);
    Access::animateFrame (e, 5000.0);
    EXPECT_NEAR (Access::meterLevel (e), 0.9, 1.0e-4);
    Access::animateFrame (e, 5000.5);
    EXPECT_NEAR (Access::meterLevel (e), 0.9 * std::pow (0.9, 30.0), 1.0e-4);
}

TEST (TimerDemo, TheChooserOpensOnceForMissingDemoFilesAndTheChosenFolderLoadsTheDemo)
{
    ScopedHome home;
    WindowRig rig (std::make_unique<KovraAudioProcessor> (true));
    ASSERT_TRUE (rig.processor.demoFilesMissing.load());

    auto& e = rig.open();
    int opened = 0;
    std::function<void (const juce::File&)> handIn;
    Access::setDemoChooserLauncher (e, [&] (juce::FileChooser&, std::function<void (const juce::File&)> done)
    {
        ++opened;
        handIn = std::move (done);
    });

    rig.processor.demoStatus = "Demo samples not found.";
    rig.tick();
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (Access::demoChooserShown (e));
    EXPECT_TRUE (Access::demoChooserOpen (e));
    // The chooser stands in for the load's report.
    EXPECT_NE (Access::statusText (e), rig.processor.demoStatus);

    rig.tick();
    EXPECT_EQ (opened, 1);

    handIn (juce::File (KOVRA_DEMO_SAMPLES_DIR));
    EXPECT_EQ (Access::statusText (e), "Demo loaded.");
    EXPECT_FALSE (Access::demoChooserOpen (e));
    EXPECT_FALSE (rig.processor.demoFilesMissing.load());
    EXPECT_FALSE (Access::cachedBankPaths (e).isEmpty());

    // Another load with missing files reports its text; the chooser never opens twice.
    rig.processor.demoFilesMissing = true;
    rig.processor.demoStatus = "Some demo files are missing.";
    rig.processor.stateLoadCounter.fetch_add (1);
    rig.tick();
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (Access::statusText (e), "Some demo files are missing.");
}

TEST (TimerDemo, AnEmptyChoiceChangesNothingAndAClosedWindowIgnoresALateAnswer)
{
    ScopedHome home;
    WindowRig rig (std::make_unique<KovraAudioProcessor> (true));
    std::function<void (const juce::File&)> handIn;
    const auto launcher = [&] (juce::FileChooser&, std::function<void (const juce::File&)> done) { handIn = std::move (done); };

    auto& e = rig.open();
    Access::setDemoChooserLauncher (e, launcher);
    rig.tick();
    ASSERT_TRUE ((bool) handIn);
    const auto status = Access::statusText (e);
    const int loads = rig.processor.stateLoadCounter.load();

    handIn (juce::File());
    EXPECT_EQ (Access::statusText (e), status);
    EXPECT_EQ (rig.processor.stateLoadCounter.load(), loads);
    EXPECT_FALSE (Access::demoChooserOpen (e));

    // A new window offers the chooser again; closed before the answer, it ignores it.
    rig.close();
    handIn = nullptr;
    Access::setDemoChooserLauncher (rig.open(), launcher);
    rig.tick();
    ASSERT_TRUE ((bool) handIn);
    rig.close();

    handIn (juce::File (KOVRA_DEMO_SAMPLES_DIR));
    EXPECT_EQ (rig.processor.stateLoadCounter.load(), loads);
    EXPECT_TRUE (rig.processor.demoFilesMissing.load());
}

TEST (TimerDemo, ARestoredProjectNeverSeesTheChooser)
{
    ScopedHome home;
    juce::MemoryBlock project;
    {
        KovraAudioProcessor saved (false);
        saved.tempo = 140.0;
        saved.getStateInformation (project);
    }

    WindowRig rig (std::make_unique<KovraAudioProcessor> (true));
    ASSERT_TRUE (rig.processor.demoFilesMissing.load());
    rig.processor.setStateInformation (project.getData(), (int) project.getSize());

    auto& e = rig.open();
    int opened = 0;
    Access::setDemoChooserLauncher (e, [&] (juce::FileChooser&, std::function<void (const juce::File&)>) { ++opened; });
    const auto status = Access::statusText (e);
    rig.tick();

    EXPECT_EQ (opened, 0);
    EXPECT_FALSE (Access::demoChooserShown (e));
    EXPECT_EQ (Access::statusText (e), status);
}
} // namespace kovra::test
