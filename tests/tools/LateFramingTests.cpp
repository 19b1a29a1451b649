// A window of the program stays where it was put when a window manager frames it late: the
// framework may read the frame's passing place at the screen's corner, and it asks for the
// bounds it holds once more at its first paint and at a paint after a few idle seconds. The test
// framework comes first: the X headers' macros would break its declarations.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/support/WindowRig.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <vector>

using Access = EditorTestAccess;

namespace
{
::Display* programsConnection()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

/** Everything the program asked of the server so far has reached it. */
void sendWhatTheProgramAsked()
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XSync (programsConnection(), False);
}

/** The program handles the events the server has sent its window so far, and nothing else:
    no timer runs meanwhile, so it does not paint. */
void handleTheServersEventsAlone()
{
    sendWhatTheProgramAsked();
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (XConnectionNumber (programsConnection()));
}

/** Stands in for a window manager that frames a window in steps, as common ones do: it puts the
    window into a frame at the screen's corner, then moves the frame to where the window asked
    to be and maps both; a window that lands where it asked to be is told nothing more. A
    window's requests to move are carried out on its frame, and it is told where it went. It
    speaks to the server on a connection of its own. */
class LateFramingWindowManager
{
public:
    static constexpr int titleHeight = 20;

    LateFramingWindowManager() : connection (XOpenDisplay (nullptr))
    {
        XSelectInput (connection, DefaultRootWindow (connection), SubstructureRedirectMask);
        XSync (connection, False);
    }

    ~LateFramingWindowManager()
    {
        for (auto [client, frame] : framed)
        {
            int x = 0, y = 0;
            ::Window child = 0;
            XTranslateCoordinates (connection, client, DefaultRootWindow (connection), 0, 0, &x, &y, &child);
            XReparentWindow (connection, client, DefaultRootWindow (connection), x, y);
            XDestroyWindow (connection, frame);
        }
        XSelectInput (connection, DefaultRootWindow (connection), NoEventMask);
        XCloseDisplay (connection);
    }

    /** Puts the window the program has asked to map into a frame at the screen's corner;
        false when no window was asked to map. */
    bool frameAtTheCorner()
    {
        XSync (connection, False);
        while (XPending (connection) > 0)
        {
            XEvent event {};
            XNextEvent (connection, &event);
            if (event.type == ConfigureRequest)
                configure (event.xconfigurerequest);
            else if (event.type == MapRequest)
            {
                frame (event.xmaprequest.window);
                return true;
            }
        }
        return false;
    }

    /** Moves the frame so that the window stands where it asked to be before it was mapped and
        maps it, then carries out the requests to move it that came meanwhile. */
    void placeAndAnswer()
    {
        const auto [client, frame] = framed.back();
        XMoveWindow (connection, frame, wanted.getX(), wanted.getY() - titleHeight);
        // The state that marks a window the window manager manages.
        const auto wmState = XInternAtom (connection, "WM_STATE", False);
        const long state[] = { NormalState, None };
        XChangeProperty (connection, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (state), 2);
        XMapWindow (connection, client);
        XMapWindow (connection, frame);
        XSync (connection, False);

        while (XPending (connection) > 0)
        {
            XEvent event {};
            XNextEvent (connection, &event);
            if (event.type == ConfigureRequest)
                configure (event.xconfigurerequest);
        }
        XSync (connection, False);
    }

    /** Where the window was asked to be before it was mapped. */
    juce::Rectangle<int> wantedPlace() const { return wanted; }

    /** Where the window's client area stands on the screen now. */
    juce::Point<int> placeOf (::Window client) const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (connection, client, DefaultRootWindow (connection), 0, 0, &x, &y, &child);
        return { x, y };
    }

private:
    void frame (::Window client)
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (connection, client, &root, &x, &y, &width, &height, &border, &depth);
        wanted = { x, y, (int) width, (int) height };

        const auto frame = XCreateSimpleWindow (connection, root, 0, 0, width, height + titleHeight, 0, 0, 0);
        XSelectInput (connection, frame, SubstructureRedirectMask);
        XAddToSaveSet (connection, client);
        XReparentWindow (connection, client, frame, 0, titleHeight);
        XSync (connection, False);
        framed.emplace_back (client, frame);
    }

    void configure (const XConfigureRequestEvent& request)
    {
        const auto known = std::find_if (framed.begin(), framed.end(), [&] (const auto& f) { return f.first == request.window; });
        if (known == framed.end())
        {
            XWindowChanges changes {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            XConfigureWindow (connection, request.window, (unsigned int) (request.value_mask & (CWX | CWY | CWWidth | CWHeight)), &changes);
            return;
        }

        // The frame's corner where the window asked to be, the title bar above the window; a
        // request to restack alone moves nothing.
        if ((request.value_mask & (CWX | CWY)) == 0)
            return;
        const auto at = placeOf (known->first);
        const juce::Point<int> corner { (request.value_mask & CWX) != 0 ? request.x : at.x,
                                        (request.value_mask & CWY) != 0 ? request.y : at.y - titleHeight };
        XMoveWindow (connection, known->second, corner.x, corner.y);
        tellWhereItIs (known->first, { corner.x, corner.y + titleHeight, wanted.getWidth(), wanted.getHeight() });
    }

    /** The configure event a window manager sends a framed window that it moved. */
    void tellWhereItIs (::Window client, juce::Rectangle<int> place)
    {
        XEvent told {};
        told.xconfigure.type = ConfigureNotify;
        told.xconfigure.event = client;
        told.xconfigure.window = client;
        told.xconfigure.x = place.getX();
        told.xconfigure.y = place.getY();
        told.xconfigure.width = place.getWidth();
        told.xconfigure.height = place.getHeight();
        XSendEvent (connection, client, False, StructureNotifyMask, &told);
    }

    ::Display* connection;
    std::vector<std::pair<::Window, ::Window>> framed;
    juce::Rectangle<int> wanted;
};

struct Case
{
    const char* what;
    /** The editor is a window on the desktop before the window manager starts. */
    bool editorShown;
    /** Shows the window, which window holds when the case makes one of its own; returns it. */
    std::function<juce::Component& (kovra::test::WindowRig&, std::unique_ptr<juce::Component>& window)> show;
};
} // namespace

TEST (LateFraming, AWindowWhosePassingPlaceWasReadStaysWhereItWasPutAndTheProgramKnowsWhere)
{
    const Case cases[] = {
        { "a tool window", true,
          [] (kovra::test::WindowRig& rig, std::unique_ptr<juce::Component>&) -> juce::Component&
          {
              rig.findAs<juce::Button> ("open_mpc")->onClick();
              return *Access::mpcWindow (*rig.editor);
          } },
        { "the standalone program's window", false,
          [] (kovra::test::WindowRig& rig, std::unique_ptr<juce::Component>& window) -> juce::Component&
          {
              // As the framework's standalone program makes it: on the desktop before the editor
              // goes in, placed, then shown.
              auto documentWindow = std::make_unique<juce::DocumentWindow> ("Kovra", juce::Colours::black, 0, true);
              documentWindow->setContentNonOwned (rig.editor.get(), true);
              documentWindow->centreWithSize (documentWindow->getWidth(), documentWindow->getHeight());
              documentWindow->setVisible (true);
              window = std::move (documentWindow);
              return *window;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kovra::test::WindowRig rig;
        rig.open();
        if (c.editorShown)
            rig.show();
        std::unique_ptr<juce::Component> ownWindow;
        LateFramingWindowManager windowManager;

        auto& window = c.show (rig, ownWindow);
        sendWhatTheProgramAsked();
        ASSERT_TRUE (windowManager.frameAtTheCorner()) << "the window was not shown";

        // The program reads the frame's passing place; then its repaint comes round.
        handleTheServersEventsAlone();
        ASSERT_LT (window.getScreenPosition().getY(), LateFramingWindowManager::titleHeight + 5) << "the passing place was not read";
        window.getPeer()->performAnyPendingRepaintsNow();
        sendWhatTheProgramAsked();

        windowManager.placeAndAnswer();
        const auto wanted = windowManager.wantedPlace().getPosition().toString();
        const auto onScreen = [&] { return windowManager.placeOf ((::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle()); };
        EXPECT_TRUE (kovra::test::pumpMessagesUntil ([&] { return window.getScreenPosition() == onScreen(); }))
            << "the program holds " << window.getScreenPosition().toString() << " for its window, which stands at "
            << onScreen().toString() << "; at a paint after a few idle seconds it would ask to put it there";
        EXPECT_EQ (onScreen().toString(), wanted);
    }
}
