#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

/** The whole-pixel rectangle an image of bounds covers at physical scale s. */
juce::Rectangle<int> physicalRectangle (juce::Rectangle<int> bounds, float s);

/** Draws an image rendered at scale s for the physical pixel rectangle p back in component coordinates. */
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
