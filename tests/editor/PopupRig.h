#pragma once

#include "editor/logic/PopupValues.h"
#include "editor/parts/EnvelopePopup.h"
#include "editor/parts/FilePopup.h"
#include "editor/parts/KickPopup.h"
#include "editor/parts/LocalPresetSettings.h"
#include "editor/parts/VolumePopup.h"
#include "tests/editor/GestureRig.h"

#include <sys/stat.h>

namespace kovra::test
{
/** The first component of type T inside the editor (popups live in call-out boxes there). */
template <typename T>
T* findInside (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* found = findInside<T> (*child))
            return found;
    }
    return nullptr;
}

template <typename T>
T* findById (juce::Component& root, const juce::String& id)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && child->getComponentID() == id)
            return found;
        if (auto* found = findById<T> (*child, id))
            return found;
    }
    return nullptr;
}

/** Closes every open popup and lets the call-out boxes delete themselves. */
inline void closePopups()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessages (20);
}

/** A slider's track: its bounds beside its text box. */
inline juce::Rectangle<int> trackArea (juce::Slider& slider)
{
    auto track = slider.getLocalBounds();

    for (auto* child : slider.getChildren())
    {
        if (dynamic_cast<juce::Label*> (child) == nullptr)
            continue;

        const auto box = child->getBounds();
        if (box.getX() <= 0 && box.getWidth() < track.getWidth())
            track.setLeft (box.getRight());
        else if (box.getY() > 0)
            track.setBottom (box.getY());
        else
            track.setRight (box.getX());
    }

    return track;
}

/** Where to press a slider so that dragging moves its value: on its track, beside its text box. */
inline juce::Point<int> trackPoint (juce::Slider& slider)
{
    return trackArea (slider).getCentre();
}

/** The text box of a slider. */
inline juce::Label* textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

/** A click at p of target, sent through target's window peer as a hand makes it: the button
    stays down for holdMilliseconds while the windows go on working. */
inline void clickThroughPeer (juce::Component& target, juce::Point<int> p, int holdMilliseconds = 0,
                              juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inPeer = peer->getComponent().getLocalPoint (&target, p).toFloat();
    const auto send = [&] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    send ({});
    send (button);
    pumpMessages (holdMilliseconds);
    send ({});
}

/** Types text into a slider's box as a user does, all through the box's window peer: a click
    on the box, the box's text selected and replaced key by key (a blank by Backspace), then
    Return. */
inline void typeInto (juce::Slider& slider, const juce::String& text)
{
    auto* box = textBoxOf (slider);
    ASSERT_NE (box, nullptr);
    // Now and then, on a loaded machine, a click on the box opens nothing and a user clicks
    // again; what the box makes of the typed text is what these cases are about.
    const auto opened = [box] { return box->getCurrentTextEditor() != nullptr; };
    for (int click = 0; click < 2 && ! opened(); ++click)
    {
        clickThroughPeer (*box, box->getLocalBounds().getCentre());
        pumpMessagesUntil (opened, 1000);
    }
    auto* peer = box->getPeer();

    auto* field = box->getCurrentTextEditor();
    ASSERT_NE (field, nullptr) << "a click opens the box for typing";
    ASSERT_TRUE (field->hasKeyboardFocus (false));
    field->selectAll();

    if (text.isEmpty())
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));

    for (const auto c : text)
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
}

/** A 48 kHz stereo 16-bit WAV whose RIFF and data chunks declare these sizes, followed by
    heldBytes of silence, whatever they declare. */
inline juce::File writeWavDeclaring (const juce::File& file, juce::uint32 riffBytes, juce::uint32 dataBytes, int heldBytes)
{
    juce::MemoryOutputStream out;
    const auto tag = [&out] (const char* t) { out.write (t, 4); };
    tag ("RIFF");
    out.writeInt ((int) riffBytes);
    tag ("WAVE");
    tag ("fmt ");
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    tag ("data");
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, (size_t) heldBytes);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** 44 bytes whose header declares two billion bytes of 48 kHz audio. */
inline juce::File writeCraftedWav (const juce::File& file)
{
    return writeWavDeclaring (file, 0x7fffffd0u, 0x7ffffff0u, 0);
}

/** A named pipe: it passes `existsAsFile` and would block whoever opens it for reading. */
inline juce::File makeFifo (const juce::File& file)
{
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}

/** The window with a bank of `count` ramp loops, "l0.wav" upwards. */
struct BankRig : EditorRig
{
    explicit BankRig (int count)
    {
        for (int i = 1; i < count; ++i)
            EXPECT_TRUE (processor().loadSlot (i, wav ("l" + juce::String (i) + ".wav"), false).wasOk());
        rig.tick();
        processor().clearEditHistory();
    }

    juce::File wav (const juce::String& name) { return writeRampWav (folder.file (name), 4800, 48000.0, 1); }

    juce::ListBox& list() { return EditorTestAccess::fileList (editor()); }

    /** The centre of a file-list row in editor coordinates. */
    juce::Point<int> rowCentre (int row)
    {
        return editor().getLocalArea (&list(), list().getRowPosition (row, true)).getCentre();
    }

    juce::String pathOf (int slot) { return processor().getSamplePaths()[slot]; }
};
} // namespace kovra::test
