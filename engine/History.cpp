#include "engine/KovraAudioProcessor.h"

void KovraAudioProcessor::beginEditTransaction()
{
    const juce::ScopedLock state (stateLock);
    ++transactionDepth;
}

void KovraAudioProcessor::endEditTransaction()
{
    const juce::ScopedLock state (stateLock);
    if (transactionDepth > 0)
        --transactionDepth;
}
