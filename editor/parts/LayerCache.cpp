#include "editor/parts/LayerCache.h"

#include "editor/parts/Palette.h"

#include <cmath>
#include <cstring>

juce::Rectangle<int> physicalRectangle (juce::Rectangle<int> bounds, float s)
{
    return (bounds.toFloat() * s).getSmallestIntegerContainer();
}

void blitPhysicalImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> p, float s, float opacity)
{
    // Only the part the clip reaches: the renderer masks a blit with the clip over the whole
    // image, and a frame's clip is a few small rectangles.
    const auto shown = juce::Rectangle<int> (p.getX(), p.getY(), image.getWidth(), image.getHeight())
                           .getIntersection (physicalRectangle (g.getClipBounds(), s));
    if (shown.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.addTransform (juce::AffineTransform::scale (1.0f / s).translated ((float) shown.getX() / s, (float) shown.getY() / s));
    g.drawImageAt (image.getClippedImage (shown - p.getPosition()), 0, 0);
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

//==============================================================================
namespace
{
/** Whether images rendered at scale s are blitted as rows: only where a logical pixel's corner
    always falls on a physical pixel's. Elsewhere an image would be resampled. */
bool blitsAsRows (float s)
{
    return s == std::round (s);
}
} // namespace

class ControlLayer::Share : public juce::CachedComponentImage
{
public:
    Share (ControlLayer& owner, juce::Component& c) : layer (owner), control (c) {}

    void paint (juce::Graphics& g) override
    {
        const juce::Colour background (kovra::palette::window::background);
        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (! layer.enabled || ! blitsAsRows (s) || control.getAlpha() < 1.0f)
        {
            g.fillAll (background);
            control.paintEntireComponent (g, false);
            return;
        }

        const auto& image = layer.imageFor (s);
        const auto area = layer.window.getLocalArea (&control, control.getLocalBounds());
        const auto p = physicalRectangle (area, s).getIntersection (image.getBounds());
        if (p.isEmpty())
            return;

        if (! valid || generation != layer.generation)
        {
            // Marked valid first: a repaint the control asks for while painting stays asked for.
            valid = true;
            generation = layer.generation;
            ++layer.renders;

            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (s));
            ig.reduceClipRegion (area);
            ig.fillAll (background);
            ig.setOrigin (area.getPosition());
            control.paintEntireComponent (ig, true);
        }

        const auto origin = (area.getPosition().toFloat() * s).roundToInt();
        blitPhysicalImage (g, image.getClippedImage (p), p - origin, s, 1.0f);
    }

    bool invalidateAll() override
    {
        valid = false;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        valid = false;
        return true;
    }

    void releaseResources() override { valid = false; }

private:
    ControlLayer& layer;
    juce::Component& control;
    std::uint32_t generation = 0;
    bool valid = false;
};

ControlLayer::ControlLayer (juce::Component& w) : window (w)
{
}

void ControlLayer::add (juce::Component& control)
{
    control.setCachedComponentImage (new Share (*this, control));
    members.push_back (&control);
}

void ControlLayer::excludeFrom (juce::Graphics& g) const
{
    for (const auto* control : members)
        if (control->isVisible())
            g.excludeClipRegion (window.getLocalArea (control, control->getLocalBounds()));
}

void ControlLayer::setEnabled (bool shouldUseImage)
{
    enabled = shouldUseImage;
    image = {};
    ++generation;
}

const juce::Image& ControlLayer::imageFor (float s)
{
    const auto p = physicalRectangle (window.getLocalBounds(), s);
    if (s != scale || image.isNull() || image.getWidth() != p.getWidth() || image.getHeight() != p.getHeight())
    {
        image = juce::Image (juce::Image::RGB, p.getWidth(), p.getHeight(), false, juce::NativeImageType());
        scale = s;
        ++generation;
    }
    return image;
}
