#pragma once

// Shared by the tests of how a click that closes a popup, list or menu reaches nothing under it
// (PopupDismiss*Tests.cpp).

#include "tests/editor/PopupRig.h"

#include <functional>
#include <memory>

namespace kovra::test::dismiss
{
// A call-out box ignores a dismissal in its first 200 ms, so that the click that opened it
// cannot close it again.
constexpr int settleMilliseconds = 260;

template <typename T>
T* openPopup (BankRig& r, const std::function<void (KovraAudioProcessorEditor&)>& show)
{
    show (r.editor());
    pumpMessages (settleMilliseconds);
    return findInside<T> (r.editor());
}

/** Waits until the server's answers to showing a tool window have been handled. A window's
    first paint sends its bounds to the server once more; the answer (a window with a title bar
    configured), like the answers to showing it and to what the program does as the focus moves
    to it, closes a list of the program's that is open by then. The paint is made now rather
    than waited for, so that a loaded machine changes nothing. */
void settleShownWindow (juce::Component& window);

/** A click of a second pointer (a tablet's pen) while the mouse is held. */
void secondPointerClick (KovraAudioProcessorEditor& editor, juce::Point<int> position);

juce::String sessionDocument (BankRig& r);

/** Every lane (matrix cells included) and setting of the session. */
juce::String everything (BankRig& r);

/** A bank in the standalone program's editor. */
std::unique_ptr<BankRig> standaloneBank();

/** The n-th slider among popup's children. */
juce::Slider& nthSlider (juce::Component& popup, int n);

/** The button among parent's children that shows text. */
juce::Button& buttonCalled (juce::Component& parent, const juce::String& text);

/** A list is open: the framework's menus are modal while they show. */
bool listOpen();

/** Opens the list of the main window's workspace length. */
void openMainList (BankRig& r);

/** A clear shield covers one of the program's windows (they wear one while a list shows). */
bool shieldsUp();

/** The open list does not cover p (in target's coordinates) on the screen. */
void expectBesideTheList (juce::Component& target, juce::Point<int> p);

/** The pointer itself goes to a point of the screen: the framework reads it when a list closes.
    The server reports the move as a motion with no button down, which would let go of a press
    sent meanwhile: it is handled before the press. */
void movePointerTo (juce::Point<int> screenPosition);

/** The pointer goes out of the way of the windows the next cases open: a list that opens under
    it would take it for a pointer over the list. */
void parkThePointer();

/** A hand's click through the X server, as a user's comes, where the pointer is: the press, the
    button held for holdMilliseconds while the program goes on working (whileHeld runs then), the
    pointer drifting a pixel, the release. pressSent runs once the press is on its way. */
void clickThroughTheServer (juce::ModifierKeys button, int holdMilliseconds,
                            const std::function<void()>& pressSent, const std::function<void()>& whileHeld);
/** A quick click through the X server where the pointer is, that the program reads only once it
    is over: the press, the pointer drifting a pixel and the release are sent at once; sent runs
    then, and once it is done the program reads and handles all that the server sent it. */
void quickClickThroughTheServer (juce::ModifierKeys button, const std::function<void()>& sent);
} // namespace kovra::test::dismiss
