#include "engine/KovraAudioProcessor.h"

namespace circle = kovra::circle;

int KovraAudioProcessor::getHighestFileIndex() const noexcept
{
    int highest = 1;
    const auto used = usedSlotsMask.load();

    for (int i = 0; i < circle::maxFiles; ++i)
        if ((used & (1u << i)) != 0)
            highest = i;

    for (const auto& f : fileSteps)
        highest = std::max (highest, f.load());

    return highest > 0 ? std::min (highest, circle::maxFiles - 1) : 1;
}

int KovraAudioProcessor::getDisplayedFileCount() const noexcept
{
    return circle::displayedFileCount (ringtracerCount.load(), getHighestFileIndex());
}

void KovraAudioProcessor::setTrajectoryForStep (int step, int file) noexcept
{
    const auto spb = kovra::grid::fileStepsPerBar (triplet.load());

    if ((unsigned) step >= (unsigned) (spb * 4))
        return;

    const auto n = getDisplayedFileCount();
    const auto p = circle::stepPoint (file, n, circle::stepRadius (n, ringtracerRadius.load()));

    for (int k = circle::firstPointOfStep (step, spb); k < circle::firstPointOfStep (step + 1, spb); ++k)
    {
        trailX[(size_t) k].exchange (p.x);
        trailY[(size_t) k].exchange (p.y);
    }
}

void KovraAudioProcessor::setFileStep (int step, int file) noexcept
{
    if ((unsigned) step >= (unsigned) (kovra::grid::fileStepsPerBar (triplet.load()) * 4))
        return;

    const auto f = juce::jlimit (0, circle::maxFiles - 1, file);

    // An unchanged step keeps its points, which may hold a recorded path.
    if (fileSteps[(size_t) step].exchange (f) != f)
        setTrajectoryForStep (step, f);
}

LaneSnapshot KovraAudioProcessor::takeLaneSnapshot() const noexcept
{
    LaneSnapshot s;
    // Read before the lanes: a replacement racing with this copy then leaves the snapshot stale.
    s.generation = laneGeneration.load();
    s.bars = workspaceBars.load();
    s.fileCount = getDisplayedFileCount();
    s.stepsPerBar = kovra::grid::fileStepsPerBar (triplet.load());

    for (size_t i = 0; i < fileSteps.size(); ++i)
    {
        s.takenSteps[i] = fileSteps[i].load();
        s.editedSteps[i] = s.takenSteps[i];
    }

    for (int k = 0; k < kovra::lanePoints; ++k)
        s.setPoint (k, { trailX[(size_t) k].load(), trailY[(size_t) k].load() });

    return s;
}

namespace
{
/** The lane a snapshot's edits make, worked out from plain values so no lock is needed. */
struct PreparedLane
{
    std::array<juce::int32, kovra::laneFileSteps> steps {};
    std::array<juce::Point<float>, kovra::lanePoints> points {};
    int stepCount = 0;
    int pointCount = 0;
};

PreparedLane prepareLane (const LaneSnapshot& snapshot, float ringRadius) noexcept
{
    const auto spb = snapshot.stepsPerBar;
    const auto bars = snapshot.bars;
    const auto fileCount = snapshot.fileCount;

    PreparedLane lane;
    lane.stepCount = spb * bars;
    lane.pointCount = bars * kovra::grid::pointsPerBar;

    const int steps = lane.stepCount;
    const int count = lane.pointCount;
    const auto radius = circle::stepRadius (fileCount, ringRadius);
    auto& p = lane.points;

    for (int k = 0; k < count; ++k)
        p[(size_t) k] = snapshot.getPoint (k);

    std::array<bool, kovra::laneFileSteps> changed {};
    for (int i = 0; i < steps; ++i)
    {
        changed[(size_t) i] = snapshot.editedSteps[(size_t) i] != snapshot.takenSteps[(size_t) i];
        lane.steps[(size_t) i] = juce::jlimit (0, circle::maxFiles - 1, (int) snapshot.editedSteps[(size_t) i]);

        if (changed[(size_t) i])
        {
            const auto file = juce::jlimit (0, fileCount - 1, (int) snapshot.editedSteps[(size_t) i]);
            const auto point = circle::stepPoint (file, fileCount, radius);

            for (int k = circle::firstPointOfStep (i, spb); k < circle::firstPointOfStep (i + 1, spb); ++k)
                p[(size_t) k] = point;
        }
    }

    // Joins read the points as they stood before any join, so neighbouring joins do not compound.
    const auto q = p;

    for (int j = 0; j < steps; ++j)
    {
        if (! changed[(size_t) j] && ! changed[(size_t) kovra::wrapIndex (j - 1, steps)])
            continue;

        const int b = circle::firstPointOfStep (j, spb);
        const auto a = q[(size_t) kovra::wrapIndex (b - 2, count)];
        const auto d = q[(size_t) kovra::wrapIndex (b + 2, count)] - a;

        for (int k = 1; k <= 3; ++k)
        {
            const auto t = (float) k * 0.25f;
            const auto w = (3.0f - 2.0f * t) * t * t;
            p[(size_t) kovra::wrapIndex (b - 2 + k, count)] = a + d * w;
        }
    }

    return lane;
}
} // namespace

void KovraAudioProcessor::applyLaneSnapshot (const LaneSnapshot& snapshot)
{
    const auto spb = snapshot.stepsPerBar;
    const auto bars = snapshot.bars;
    const auto fileCount = snapshot.fileCount;

    // The shape is checked before the lane is worked out from it; the lock checks it is still live.
    if (bars < 1 || bars > 4 || fileCount < 2 || fileCount > circle::maxFiles
        || (spb != kovra::grid::fileStepsPerBar (false) && spb != kovra::grid::fileStepsPerBar (true)))
        return;

    // The lane is worked out before the lock, which only checks that it still fits and stores
    // it. Whatever replaces the radius also moves the generation, so a lane worked out with a
    // radius since replaced never passes the check.
    const auto lane = prepareLane (snapshot, ringtracerRadius.load());

    const juce::ScopedLock sl (engineLock);

    if (snapshot.generation != laneGeneration.load() || bars != workspaceBars.load()
        || spb != kovra::grid::fileStepsPerBar (triplet.load()))
        return;

    // Plain stores: the lock's release publishes the lane to the audio thread.
    for (int i = 0; i < lane.stepCount; ++i)
        fileSteps[(size_t) i].store (lane.steps[(size_t) i], std::memory_order_relaxed);

    for (int k = 0; k < lane.pointCount; ++k)
    {
        trailX[(size_t) k].store (lane.points[(size_t) k].x, std::memory_order_relaxed);
        trailY[(size_t) k].store (lane.points[(size_t) k].y, std::memory_order_relaxed);
    }
}

juce::Point<float> KovraAudioProcessor::getTrajectoryPoint (float phase) const noexcept
{
    if (! std::isfinite (phase))
        return {};

    const int count = juce::jlimit (1, 4, workspaceBars.load()) * kovra::grid::pointsPerBar;
    const auto x = (phase - std::floor (phase)) * (float) count;
    const auto i = juce::jlimit (0, count - 1, (int) x);
    const auto j = (i + 1) % count;
    const auto t = x - (float) i;

    return { (1.0f - t) * trailX[(size_t) i].load() + t * trailX[(size_t) j].load(),
             (1.0f - t) * trailY[(size_t) i].load() + t * trailY[(size_t) j].load() };
}

void KovraAudioProcessor::setRingtracerCursor (float x, float y, int file) noexcept
{
    if (! std::isfinite (x) || ! std::isfinite (y))
        return;

    // The file goes last: the audio thread records while it is set and must never pair it
    // with a stale position.
    ringtracerCursorX.store (juce::jlimit (-1.0f, 1.0f, x));
    ringtracerCursorY.store (juce::jlimit (-1.0f, 1.0f, y));
    ringtracerCursorFile.store (juce::jlimit (0, getDisplayedFileCount() - 1, file));
}

void KovraAudioProcessor::clearFileTrajectory() noexcept
{
    ringtracerCursorFile.store (-1);
    ringtracerPhase.store (-1.0f);

    const auto bars = juce::jlimit (1, 4, workspaceBars.load());
    const auto steps = kovra::grid::fileStepsPerBar (triplet.load()) * bars;

    for (int i = 0; i < steps; ++i)
        fileSteps[(size_t) i].store (0);

    for (int k = 0; k < bars * kovra::grid::pointsPerBar; ++k)
    {
        trailX[(size_t) k].store (0.0f);
        trailY[(size_t) k].store (0.0f);
    }
}
