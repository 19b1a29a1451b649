#include "engine/KovraAudioProcessor.h"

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
} // namespace

std::unique_ptr<HistorySnapshot> KovraAudioProcessor::takeSnapshot()
{
    const juce::ScopedLock bank (bankLock);
    const juce::ScopedLock engine (engineLock);

    auto snapshot = std::make_unique<HistorySnapshot>();
    snapshot->state = createStateXml (false);
    writeFileAliases (*snapshot->state);
    snapshot->samplePaths = samplePaths;
    snapshot->samples = samples;
    snapshot->kick = kick;
    snapshot->activeLocalPreset = activeLocalPreset.load();
    return snapshot;
}

void KovraAudioProcessor::beginEditTransaction()
{
    const juce::ScopedLock state (stateLock);
    editTransactionsBegun.fetch_add (1);
    lockedStateEdits.fetch_add (1);

    if (transactionDepth++ == 0)
        beginSnapshot = takeSnapshot();
}

void KovraAudioProcessor::endEditTransaction()
{
    const juce::ScopedLock state (stateLock);

    if (transactionDepth == 0)
        return;

    lockedStateEdits.fetch_add (1);

    if (--transactionDepth > 0 || beginSnapshot == nullptr)
        return;

    const auto current = takeSnapshot();
    const auto before = comparableCopy (*beginSnapshot->state);
    const auto after = comparableCopy (*current->state);

    if (! before->isEquivalentTo (after.get(), false))
    {
        beginSnapshot->aliasesChanged = ! sameAliases (*before, *after);
        undoSnapshot = std::move (beginSnapshot);
        redoSnapshot.reset();
    }

    beginSnapshot.reset();
}

bool KovraAudioProcessor::restoreSnapshot (bool redo)
{
    const juce::ScopedLock state (stateLock);

    auto& step = redo ? redoSnapshot : undoSnapshot;
    auto& opposite = redo ? undoSnapshot : redoSnapshot;

    if (transactionDepth > 0 || step == nullptr)
        return false;

    auto current = takeSnapshot();
    applyStateXml (*step->state, false, step.get());

    if (step->aliasesChanged)
        readFileAliases (*step->state);

    current->aliasesChanged = step->aliasesChanged;
    activeLocalPreset.store (hasLocalPreset (step->activeLocalPreset) ? step->activeLocalPreset : -1);

    opposite = std::move (current);
    step.reset();
    return true;
}

bool KovraAudioProcessor::undoLastEdit()
{
    return restoreSnapshot (false);
}

bool KovraAudioProcessor::redoLastEdit()
{
    return restoreSnapshot (true);
}

bool KovraAudioProcessor::hasUndoStep() const
{
    const juce::ScopedLock state (stateLock);
    return transactionDepth == 0 && undoSnapshot != nullptr;
}

bool KovraAudioProcessor::hasRedoStep() const
{
    const juce::ScopedLock state (stateLock);
    return transactionDepth == 0 && redoSnapshot != nullptr;
}

void KovraAudioProcessor::clearEditHistory()
{
    const juce::ScopedLock state (stateLock);
    beginSnapshot.reset();
    undoSnapshot.reset();
    redoSnapshot.reset();
    transactionDepth = 0;
    lockedStateEdits.fetch_add (1);
}
