#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

/** The whole-pixel rectangle an image of bounds covers at physical scale s. */
juce::Rectangle<int> physicalRectangle (juce::Rectangle<int> bounds, float s);

/** Draws an image rendered at scale s back in component coordinates, its corner at the physical
    pixel where p starts. */
void blitPhysicalImage (juce::Graphics&, const juce::Image&, juce::Rectangle<int> p, float s, float opacity);

/** The numbers a cached layer was painted from. Two keys are equal only when every number is,
    in the same order; a key that is cleared and refilled keeps its storage. */
class LayerKey
{
public:
    void clear() noexcept { values.clear(); }

    LayerKey& add (std::int64_t value);
    LayerKey& add (float value);
    LayerKey& add (juce::Rectangle<int> area);
    /** Texts take part by their 64-bit hash. */
    LayerKey& add (const juce::String& text);
    LayerKey& add (const void* object);

    bool operator== (const LayerKey& other) const noexcept { return values == other.values; }
    bool operator!= (const LayerKey& other) const noexcept { return values != other.values; }

private:
    std::vector<std::int64_t> values;
};

/** A static part of the window, painted once into an opaque image at the physical pixel scale
    and from then on only blitted, until its key, its bounds or the scale change. The painting
    starts from the window background and draws in component coordinates. */
class LayerImageCache
{
public:
    using Render = std::function<void (juce::Graphics&)>;

    /** Where the clip reaches bounds: blits the layer, painting it anew first when it is stale. */
    void draw (juce::Graphics&, juce::Rectangle<int> bounds, const LayerKey&, const Render&);

    /** Off, every draw paints straight into the window: the reference a cached frame must match. */
    void setEnabled (bool shouldUseImage);

    int getRenderCount() const noexcept { return renders; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Image image;
    LayerKey key;
    juce::Rectangle<int> imageBounds;
    float scale = 0.0f;
    bool enabled = true;
    int renders = 0;
};

/** The controls that stand on the window's plain background, painted with that background into
    one opaque image of the window at the physical pixel scale, each into its own bounds, and from
    then on only blitted, until the control repaints or the window's size or the scale changes.
    Each is painted through the same transforms as into the window itself, so its pixels are the
    ones a paint straight into the window gives. Either way a control so kept covers its bounds:
    at a scale that is no whole number, or while switched off, it paints straight into the window
    over the same background. */
class ControlLayer
{
public:
    explicit ControlLayer (juce::Component& window);

    /** Keeps control, a descendant of the window, in this layer; the control owns its share. */
    void add (juce::Component& control);

    /** Takes the visible controls out of the clip of g, whose origin is the window's: whatever
        paints there first is painted over. */
    void excludeFrom (juce::Graphics&) const;

    /** Off, every control paints straight into the window: the reference a cached frame must match. */
    void setEnabled (bool shouldUseImage);

    int getRenderCount() const noexcept { return renders; }

private:
    class Share;

    /** The image for a paint at scale s, new (and every share stale) when the size or scale changed. */
    const juce::Image& imageFor (float s);

    juce::Component& window;
    std::vector<juce::Component*> members;
    juce::Image image;
    float scale = 0.0f;
    std::uint32_t generation = 0;
    bool enabled = true;
    int renders = 0;
};
