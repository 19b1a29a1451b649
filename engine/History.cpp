#include "engine/KovraAudioProcessor.h"

#include <utility>

namespace
{
// Selecting a slot, decoding its slice sample and showing its loop and portion are views of
// the session, not edits of it: a transaction that changed only these records no step.
const char* const ignoredRootAttributes[] { "activeSlot", "editedSlot", "sample", "bars", "selectedBar" };

std::unique_ptr<juce::XmlElement> comparableCopy (const juce::XmlElement& state)
{
    auto copy = std::make_unique<juce::XmlElement> (state);

    for (const auto& name : ignoredRootAttributes)
        copy->removeAttribute (name);

    return copy;
}

const juce::XmlElement* findAliases (const juce::XmlElement& root)
{
    for (const auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("FileAliases"))
            return child;

    return nullptr;
}

bool sameAliases (const juce::XmlElement& a, const juce::XmlElement& b)
{
    const auto* aliasesA = findAliases (a);
    const auto* aliasesB = findAliases (b);

    if (aliasesA == nullptr || aliasesB == nullptr)
        return aliasesA == aliasesB;

    return aliasesA->isEquivalentTo (aliasesB, false);
}

/** Each partner switch swaps the history once: an odd count of switches not yet followed owes
    it a swap, an even one cancels out. */
bool swapOwed (juce::uint32 made, juce::uint32 settled) noexcept
{
    return ((made - settled) & 1u) != 0;
}
} // namespace

// The history's own bookkeeping stays under the state lock, as the audio thread swaps in the
// steps of a quantised launch; everything that takes time (writing, comparing and reading
// documents, releasing old steps) happens between the short moments that lock is held.

std::unique_ptr<HistorySnapshot> KovraAudioProcessor::takeSnapshot()
{
    SessionState session;
    int preset = -1;
    {
        const juce::ScopedLock bank (bankLock);
        const juce::ScopedLock engine (engineLock);
        captureSession (session);
        preset = activeLocalPreset.load();
    }

    return snapshotOf (session, preset);
}

std::unique_ptr<HistorySnapshot> KovraAudioProcessor::snapshotOf (SessionState& session, int preset)
{
    auto snapshot = std::make_unique<HistorySnapshot>();
    snapshot->activeLocalPreset = preset;
    snapshot->state = writeStateXml (session, false);
    writeFileAliases (*snapshot->state);
    snapshot->samplePaths = std::move (session.samplePaths);
    snapshot->samples = std::move (session.samples);
    snapshot->kick = std::move (session.kick);
    return snapshot;
}

void KovraAudioProcessor::beginEditTransaction()
{
    {
        const juce::ScopedLock state (stateLock);
        editTransactionsBegun.fetch_add (1);
        lockedStateEdits.fetch_add (1);

        if (transactionDepth++ > 0)
            return;
    }

    auto snapshot = takeSnapshot();
    const juce::ScopedLock state (stateLock);

    // Unless the history was cleared meanwhile, which closed the transaction.
    if (transactionDepth > 0)
        std::swap (beginSnapshot, snapshot);
}

void KovraAudioProcessor::endEditTransaction()
{
    std::unique_ptr<HistorySnapshot> begun;
    {
        const juce::ScopedLock state (stateLock);

        if (transactionDepth == 0)
            return;

        lockedStateEdits.fetch_add (1);

        if (--transactionDepth > 0)
            return;

        begun = std::move (beginSnapshot);
    }

    if (begun == nullptr)
        return;

    const auto current = takeSnapshot();
    const auto before = comparableCopy (*begun->state);
    const auto after = comparableCopy (*current->state);

    if (before->isEquivalentTo (after.get(), false))
        return;

    begun->aliasesChanged = ! sameAliases (*before, *after);

    std::unique_ptr<HistorySnapshot> droppedRedo;
    const juce::ScopedLock state (stateLock);
    settleHistorySwaps();
    std::swap (undoSnapshot, begun);
    std::swap (redoSnapshot, droppedRedo);
}

bool KovraAudioProcessor::restoreSnapshot (bool redo)
{
    // A step is prepared with no lock held, and a partner switch can fire on the audio thread
    // meanwhile: it swaps the history the step came from, and installing the step over the
    // launched pattern would cut the launch off as it starts and leave its undo step behind,
    // which no order of the two gives. So the install checks, under the locks the switch runs in, that none
    // came. When one did, the switch is taken to have come first: the step goes back where the
    // switch's swap finds it and the request starts again from the history the switch left.
    // That happens at most once, since only a launch on this thread arms a partner switch and
    // an installed read disarms it, and the audio thread never waits for any of it. What the
    // step replaces is captured in the same moment as the install, so the opposite step holds
    // exactly what played before it, a MIDI switch or a live capture included.
    for (;;)
    {
        std::unique_ptr<HistorySnapshot> step;
        juce::uint32 swapsSeen = 0;
        {
            const juce::ScopedLock state (stateLock);
            settleHistorySwaps();
            auto& requested = redo ? redoSnapshot : undoSnapshot;

            if (transactionDepth > 0 || requested == nullptr)
                return false;

            step = std::move (requested);
            swapsSeen = historySwapsSettled;
        }

        const int preset = hasLocalPreset (step->activeLocalPreset) ? step->activeLocalPreset : -1;
        const auto reader = prepareSessionRead (*step->state, false, step.get());
        SessionState replaced;
        int replacedPreset = -1;
        {
            const juce::ScopedLock state (stateLock);
            const juce::ScopedLock bank (bankLock);
            const juce::ScopedLock engine (engineLock);

            if (historySwaps.load() != swapsSeen)
            {
                std::swap (redo ? redoSnapshot : undoSnapshot, step);
                continue;
            }

            captureSession (replaced);
            replacedPreset = activeLocalPreset.load();
            installSessionRead (*reader, false, false);
            activeLocalPreset.store (preset);
        }

        auto current = snapshotOf (replaced, replacedPreset);
        current->aliasesChanged = step->aliasesChanged;
        {
            const juce::ScopedLock state (stateLock);
            std::swap (redo ? undoSnapshot : redoSnapshot, current);
        }

        if (step->aliasesChanged)
            readFileAliases (*step->state);

        lockedStateEdits.fetch_add (1);
        return true;
    }
}

bool KovraAudioProcessor::undoLastEdit()
{
    return restoreSnapshot (false);
}

bool KovraAudioProcessor::redoLastEdit()
{
    return restoreSnapshot (true);
}

void KovraAudioProcessor::settleHistorySwaps() noexcept
{
    // The count is read once, as a switch may add to it meanwhile.
    const auto made = historySwaps.load();

    if (swapOwed (made, historySwapsSettled))
    {
        std::swap (undoSnapshot, partnerUndoSnapshot);
        std::swap (redoSnapshot, partnerRedoSnapshot);
    }

    historySwapsSettled = made;
}

bool KovraAudioProcessor::hasUndoStep() const
{
    const juce::ScopedLock state (stateLock);
    const bool swapped = swapOwed (historySwaps.load(), historySwapsSettled);
    return transactionDepth == 0 && (swapped ? partnerUndoSnapshot : undoSnapshot) != nullptr;
}

bool KovraAudioProcessor::hasRedoStep() const
{
    const juce::ScopedLock state (stateLock);
    const bool swapped = swapOwed (historySwaps.load(), historySwapsSettled);
    return transactionDepth == 0 && (swapped ? partnerRedoSnapshot : redoSnapshot) != nullptr;
}

void KovraAudioProcessor::clearEditHistory()
{
    std::unique_ptr<HistorySnapshot> dropped[3];
    {
        const juce::ScopedLock state (stateLock);
        settleHistorySwaps();
        std::swap (dropped[0], beginSnapshot);
        std::swap (dropped[1], undoSnapshot);
        std::swap (dropped[2], redoSnapshot);
        transactionDepth = 0;
    }
    lockedStateEdits.fetch_add (1);
}
