#include "editor/logic/PaintGeometry.h"
#include "editor/logic/SessionFiles.h"
#include "tests/editor/PopupRig.h"

using namespace kovra;
using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
const juce::KeyPress redoKey ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);

constexpr juce::uint32 windowBackground = 0xff101a27;
constexpr juce::uint32 kickPanel = 0xff1a222d;
constexpr juce::uint32 mutedText = 0xff8193a6;
constexpr juce::uint32 decayCurve = 0xff9fb9ce;

/** A line of text as the window draws one: a plain font, centred vertically, from the left. */
juce::Image textLine (const juce::String& text, juce::Rectangle<int> area, float fontHeight, juce::Colour background,
                      juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (colour);
    g.setFont (juce::Font (fontHeight));
    g.drawText (text, area.withZeroOrigin().toFloat(), juce::Justification::centredLeft, true);
    return image;
}

/** The pixels of area (window coordinates) that differ from the expected image, from firstColumn on. */
int differingPixels (const juce::Image& window, juce::Rectangle<int> area, const juce::Image& expected, int rows, int firstColumn)
{
    int differing = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = firstColumn; x < expected.getWidth(); ++x)
            if (! coloursClose (window.getPixelAt (area.getX() + x, area.getY() + y), expected.getPixelAt (x, y), 8))
                ++differing;
    return differing;
}

/** The decay title as drawn: the range's value at the level shown, a lane switched off showing its maximum.
    The title's first column lies under the connector of the lane group. */
int decayTitleMismatch (const juce::Image& window, juce::Rectangle<int> decayLane, const juce::String& text)
{
    const juce::Rectangle<int> title (decayLane.getX(), decayLane.getY() - 18, 130, 20);
    return differingPixels (window, title, textLine (text, title, 11.0f, juce::Colour (windowBackground), juce::Colour (decayCurve)), 17, 1);
}

int kickTitleMismatch (const juce::Image& window, juce::Rectangle<int> kickArea, const juce::String& text)
{
    const juce::Rectangle<int> title (kickArea.getX() + 6, kickArea.getY() + 1, 110, 13);
    return differingPixels (window, title, textLine (text, title, 10.0f, juce::Colour (kickPanel), juce::Colour (mutedText)), 13, 0);
}

void renderBlocks (KovraAudioProcessor& p, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
        p.processBlock (buffer, midi);
}
} // namespace

// A paint before the first tick drew from an empty snapshot: "DECAY / 0 ms" and a loaded kick
// titled "choose WAV".
TEST (ShownState, TheFirstPaintShowsTheDecayRangeAndTheLoadedKick)
{
    TempFolder folder;
    WindowRig rig;
    ASSERT_TRUE (rig.processor.loadKick (writeRampWav (folder.file ("thump.wav"), 4800)).wasOk());
    rig.processor.setDecaySettings ({ 0.0f, 3.0f, 0.0f, 100.0f, 300.0f });
    rig.processor.decayLaneEnabled.store (false);

    auto& editor = rig.open();
    const auto firstPaint = rig.snapshot();
    const auto areas = Access::paintAreas (editor);

    EXPECT_EQ (decayTitleMismatch (firstPaint, Access::gestureAreas (editor).decayLane, "DECAY  /  300 ms"), 0);
    EXPECT_EQ (kickTitleMismatch (firstPaint, areas.kickPanel, "KICK / thump"), 0);
}

// The title follows a recalled preset's decay range.
TEST (ShownState, TheDecayTitleFollowsARecalledPreset)
{
    EditorRig r;
    auto& p = r.processor();
    p.decayLaneEnabled.store (false);
    p.setDecaySettings ({ 0.0f, 3.0f, 0.0f, 100.0f, 300.0f });
    p.storeLocalPreset (4);
    p.setDecaySettings ({ 0.0f, 3.0f, 0.0f, 40.0f, 800.0f });
    r.rig.tick();
    pumpMessages (60);
    ASSERT_EQ (decayTitleMismatch (r.rig.snapshot(), r.areas().decayLane, "DECAY  /  800 ms"), 0);

    r.rig.click (r.centreOf (Access::presetButton (r.editor(), 4)));
    ASSERT_EQ (p.activeLocalPreset.load(), 4);

    // The window's refresh takes the recalled range.
    EXPECT_TRUE (pumpMessagesUntil ([&r] { return decayTitleMismatch (r.rig.snapshot(), r.areas().decayLane, "DECAY  /  300 ms") == 0; }));
}

// The name over the waveform was coloured once per changed view, and the play state is no part
// of the view: it stayed plain while the loop played.
TEST (ShownState, TheFileNameBrightensWhileItsLoopPlays)
{
    EditorRig r;
    auto& p = r.processor();
    auto& label = *r.rig.findAs<juce::Label> ("scope_filename");
    const auto plain = p.getSlotColour (0);
    const auto bright = plain.interpolatedWith (juce::Colours::white, 0.5f);
    const auto shown = [&label] { return label.findColour (juce::Label::textColourId); };
    ASSERT_NE (plain, bright);

    p.playing.store (true);
    renderBlocks (p, 4);
    ASSERT_GE (p.currentStep.load(), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return shown() == bright; }, 1000)) << shown().toDisplayString (true);

    p.playing.store (false);
    renderBlocks (p, 2);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return shown() == plain; }, 1000)) << shown().toDisplayString (true);
}

// The master knob read +1.9 dB after an undo had restored 0.0 dB: a slider whose text box holds
// the keyboard focus was left alone by every refresh.
TEST (ShownState, AFocusedSliderShowsWhatUndoRedoAndALoadRestored)
{
    struct Case
    {
        const char* slider;
        std::function<juce::Slider* (EditorRig&)> open;
        std::function<double (KovraAudioProcessor&)> stored;
    };

    const auto mainSlider = [] (const char* id) { return [id] (EditorRig& r) { return r.rig.findAs<juce::Slider> (id); }; };
    const Case cases[] = {
        { "master", mainSlider ("master_volume"), [] (KovraAudioProcessor& p) { return p.masterVolume.load() * 100.0; } },
        { "file volume", mainSlider ("file_volume"), [] (KovraAudioProcessor& p) { return p.getSlotSettings (0).volume * 100.0; } },
        { "file pitch", mainSlider ("file_pitch"), [] (KovraAudioProcessor& p) { return (double) p.getSlotSettings (0).pitch; } },
        { "kick volume in its popup",
          [] (EditorRig& r)
          {
              Access::showKickPopup (r.editor());
              pumpMessages (20);
              return findById<juce::Slider> (r.editor(), "kick_volume");
          },
          [] (KovraAudioProcessor& p) { return popups::gainToDecibels (p.getKickInfo().settings.volume); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slider);
        EditorRig r;
        auto* slider = c.open (r);
        ASSERT_NE (slider, nullptr);
        const double original = c.stored (r.processor());
        const auto document = r.folder.file ("session.kovra");
        ASSERT_TRUE (session::saveSession (r.processor(), document).startsWith ("Preset saved"));

        // A drag on the slider; the press hands the keyboard focus to its text box.
        const auto press = r.editor().getLocalPoint (slider, trackPoint (*slider));
        r.rig.mouseDown (press);
        r.rig.mouseDrag (press + juce::Point<int> (-30, 30));
        r.rig.mouseUp (press + juce::Point<int> (-30, 30));
        const double dragged = c.stored (r.processor());
        ASSERT_NE (dragged, original);
        ASSERT_TRUE (slider->hasKeyboardFocus (true));

        const auto shows = [slider, &r, &c] { return std::abs (slider->getValue() - c.stored (r.processor())) < 1.0e-4; };

        r.rig.pressKey (undoKey);
        ASSERT_EQ (c.stored (r.processor()), original);
        EXPECT_TRUE (pumpMessagesUntil (shows, 500)) << "after undo it shows " << slider->getValue();
        EXPECT_TRUE (slider->hasKeyboardFocus (true));

        r.rig.pressKey (redoKey);
        ASSERT_EQ (c.stored (r.processor()), dragged);
        EXPECT_TRUE (pumpMessagesUntil (shows, 500)) << "after redo it shows " << slider->getValue();

        session::loadSession (r.processor(), document);
        r.rig.tick();
        ASSERT_EQ (c.stored (r.processor()), original);
        EXPECT_TRUE (pumpMessagesUntil (shows, 500)) << "after a load it shows " << slider->getValue();
        closePopups();
    }
}

// A result came and went: the dialog that brought it closed, and the hint of whatever lay under
// the resting pointer replaced it before it could be read.
TEST (ShownState, AResultOutlastsTheDialogThatBroughtIt)
{
    EditorRig r;
    const auto document = r.folder.file ("set.kovra");
    ASSERT_TRUE (session::saveSession (r.processor(), document).startsWith ("Preset saved"));

    // The framework's own file dialog is a child of the window on this system.
    juce::Component dialog;
    std::function<void (const juce::File&)> answer;
    session::Dialogs dialogs;
    dialogs.choose = [&] (session::Purpose, const juce::File&, std::function<void (const juce::File&)> done)
    {
        dialog.setBounds (r.editor().getLocalBounds().withSizeKeepingCentre (500, 400));
        r.editor().addAndMakeVisible (dialog);
        answer = std::move (done);
    };
    Access::setSessionDialogs (r.editor(), dialogs);

    const auto shown = [&r]
    { return paint::statusLineText (Access::presetTargetMode (r.editor()), Access::hoverHint (r.editor()), r.status()); };

    r.rig.click (r.centreOf ("global_preset_load"));
    ASSERT_TRUE (answer != nullptr);

    // The dialog's "open" button lies over a control with a hint of its own.
    auto& under = *r.rig.find ("reverse_random");
    const auto resting = r.centreOf (under);
    ASSERT_TRUE (dialog.getBounds().contains (resting));
    r.moveTo (resting);
    r.rig.tick();

    r.editor().removeChildComponent (&dialog);
    answer (document);
    EXPECT_EQ (r.status(), "Preset loaded: set.kovra.");

    for (int i = 0; i < 4; ++i)
    {
        pumpMessages (20);
        r.rig.tick();
    }
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &under);
    EXPECT_EQ (shown(), "Preset loaded: set.kovra.");

    // Within the same control it stays; on another target that target's hint shows.
    r.moveTo (resting + juce::Point<int> (2, 1));
    r.rig.tick();
    EXPECT_EQ (shown(), "Preset loaded: set.kovra.");

    r.moveTo (r.centreOf ("transport_play"));
    r.rig.tick();
    EXPECT_EQ (shown(), "Start or stop playback. Space toggles playback in the standalone.");
}
