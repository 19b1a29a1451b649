// A tool window that has shown the same picture for a while paints again when the transport
// starts; a list of the main window that the user has open meanwhile stays open. Run on a
// display that a window manager manages (scripts/with-window-manager.sh): the list closed on
// the window manager's answer to what the framework sends when a window paints after idling.
#include <gtest/gtest.h>

#include "tests/editor/PopupRig.h"
#include "tests/support/WindowManager.h"
#include "tools/MpcWindow.h"
#include "tools/OrbitWindow.h"

namespace
{
using Access = EditorTestAccess;
namespace wm = kovra::test::wm;

/** A list is open: the framework's menus are modal while they show. */
bool listOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}
} // namespace

TEST (UnderWindowManager, AnIdleToolWindowPaintingAgainLeavesAListOfTheMainWindowOpen)
{
    ASSERT_TRUE (wm::isRunning()) << "run through scripts/with-window-manager.sh";

    struct Tool
    {
        const char* what;
        const char* opener;
        /** How often the tool's panel has painted, once the editor has opened it. */
        std::function<int (KovraAudioProcessorEditor&)> paints;
    };

    const Tool tools[] = {
        { "the circle recorder", "open_ringtracer", [] (KovraAudioProcessorEditor& e) { return Access::ringtracerWindow (e)->getPanel().getPaintCount(); } },
        { "the pad recorder", "open_mpc", [] (KovraAudioProcessorEditor& e) { return Access::mpcWindow (e)->getPanel().getPaintCount(); } },
    };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.what);
        kovra::test::EditorRig editorRig;
        auto& rig = editorRig.rig;
        auto& processor = rig.processor;
        kovra::test::RenderThread audio (processor);
        processor.setFileSequenceEnabled (true);

        rig.findAs<juce::Button> (tool.opener)->triggerClick();
        wm::settle();
        const auto paints = [&tool, &rig] { return tool.paints (*rig.editor); };
        ASSERT_TRUE (wm::dispatchUntil ([&paints] { return paints() > 0; })) << "the tool window painted";

        // The transport stopped, nothing changes the tool window: the framework lets go of its
        // picture after three seconds without a paint.
        wm::dispatchFor (3500);

        wm::click (rig.editor->localPointToGlobal (juce::Point<int> { 5, 450 }));
        wm::click (rig.find ("workspace_bars")->getScreenBounds().getCentre());
        ASSERT_TRUE (wm::dispatchUntil (listOpen)) << "the list opened";
        wm::settle();
        ASSERT_TRUE (listOpen()) << "the list stays open while nothing changes";

        // The transport starts, as a host's would or a key in another window: a click would
        // close the list.
        const int before = paints();
        processor.playing.store (true);
        ASSERT_TRUE (wm::dispatchUntil ([&] { return paints() > before; })) << "the tool window shows the transport playing";
        wm::settle();
        EXPECT_TRUE (listOpen()) << "the list closed when the tool window painted";

        processor.playing.store (false);
        kovra::test::closePopups();
    }
}
