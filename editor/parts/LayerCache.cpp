#include "editor/parts/LayerCache.h"

#include "editor/parts/Palette.h"

#include <cstring>

juce::Rectangle<int> physicalRectangle (juce::Rectangle<int> bounds, float s)
{
    return (bounds.toFloat() * s).getSmallestIntegerContainer();
}

void blitPhysicalImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> p, float s, float opacity)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.addTransform (juce::AffineTransform::scale (1.0f / s).translated ((float) p.getX() / s, (float) p.getY() / s));
    g.drawImageAt (image, 0, 0);
}

//==============================================================================
LayerKey& LayerKey::add (std::int64_t value)
{
    values.push_back (value);
    return *this;
}

LayerKey& LayerKey::add (float value)
{
    std::int32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return add ((std::int64_t) bits);
}

LayerKey& LayerKey::add (juce::Rectangle<int> area)
{
    return add ((std::int64_t) area.getX()).add ((std::int64_t) area.getY()).add ((std::int64_t) area.getWidth()).add ((std::int64_t) area.getHeight());
}

LayerKey& LayerKey::add (const juce::String& text)
{
    return add ((std::int64_t) text.hashCode64());
}

LayerKey& LayerKey::add (const void* object)
{
    return add ((std::int64_t) reinterpret_cast<std::intptr_t> (object));
}

//==============================================================================
void LayerImageCache::setEnabled (bool shouldUseImage)
{
    enabled = shouldUseImage;
    image = {};
}

void LayerImageCache::draw (juce::Graphics& g, juce::Rectangle<int> bounds, const LayerKey& k, const Render& render)
{
    if (bounds.isEmpty() || ! g.clipRegionIntersects (bounds))
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bounds);

    if (! enabled)
    {
        g.fillAll (juce::Colour (kovra::palette::window::background));
        render (g);
        return;
    }

    // A shape is rasterised a shade differently where it meets a clip edge than where it ends
    // in the open. The image reaches a pixel past the bounds and is painted clipped to them,
    // so that its edges come out as a window paint clipped to the same bounds draws them.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto p = physicalRectangle (bounds.expanded (1), s);

    if (image.isNull() || bounds != imageBounds || s != scale || k != key)
    {
        if (image.isNull() || image.getWidth() != p.getWidth() || image.getHeight() != p.getHeight())
            image = juce::Image (juce::Image::RGB, p.getWidth(), p.getHeight(), false, juce::NativeImageType());

        juce::Graphics ig (image);
        ig.fillAll (juce::Colour (kovra::palette::window::background));
        ig.addTransform (juce::AffineTransform::scale (s).translated ((float) -p.getX(), (float) -p.getY()));
        ig.reduceClipRegion (bounds);
        render (ig);
        key = k;
        imageBounds = bounds;
        scale = s;
        ++renders;
    }

    blitPhysicalImage (g, image, p, s, 1.0f);
}
