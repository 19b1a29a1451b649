#include "engine/KovraAudioProcessor.h"
#include "engine/DocumentText.h"
#include "engine/RegularFile.h"
#include "engine/SessionForms.h"

#include "editor/KovraAudioProcessorEditor.h"

#include <cmath>

KovraAudioProcessor::KovraAudioProcessor (bool primary)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      isPrimary (primary)
{
    scope = std::make_unique<ScopeBuffer> (outputSampleRate);

    // A full bank's room from the start, so that a file installed under the locks never grows
    // a container; every bank swapped in from another instance brings the same room.
    kovra::reserveRoom (samplePaths, kovra::pathRoom);
    kovra::reserveRoom (samples, kovra::bankRoom);
    kovra::reserveRoom (slotSettings, kovra::bankRoom);
    liveRetainedSet = kovra::roomForRetainedSet();

    inactiveRhythm = InactiveRhythm {};

    for (auto& p : decayPoints)
        p.store (0.5f);

    // The first 64 cells take the default pattern of a 4-bar workspace; the rest keep 48.
    for (auto& c : cells)
        c.store (defaultCellWord);
    workspaceBars.store (4);
    initMatrixCells();
    workspaceBars.store (2);

    for (int t = 0; t < kovra::markerTables; ++t)
    {
        const int count = kovra::grid::sliceCounts[(size_t) t];
        for (int i = 0; i <= count; ++i)
            sliceMarkers[(size_t) t][(size_t) i].store ((double) i / count);
    }

    initInactiveRhythm();

    // A host or wrapper restores its own state after construction and replaces this session.
    if (isPrimary)
        startDemoSession (DemoEnvironment::current());
}

KovraAudioProcessor::~KovraAudioProcessor()
{
    // Released in reverse order of construction: preset instances (whole processors) go
    // before the history and the maps they might still point into through shared samples.
    samplePaths.clear();
    kickPath = {};
    kick.reset();
    activeSample.reset();
    slotSettings.clear();
    samples.clear();
    localPresets.clear();
    liveRetainedSet = {};
    partnerRetainedSet = {};
    for (auto& instance : localPresetInstances)
        instance.reset();
    partnerInstance.reset();
    partnerRedoSnapshot.reset();
    partnerUndoSnapshot.reset();
    redoSnapshot.reset();
    undoSnapshot.reset();
    beginSnapshot.reset();
    fileMetadata.clear();
    fileAliases.clear();
    globalPresetName = {};
    scope.reset();
    demoStatus = {};
    demoSamplesFolder = juce::File();
}

//==============================================================================
const juce::String KovraAudioProcessor::getName() const { return "Kovra"; }
void KovraAudioProcessor::releaseResources() {}
double KovraAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KovraAudioProcessor::acceptsMidi() const { return true; }
bool KovraAudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* KovraAudioProcessor::createEditor() { return new KovraAudioProcessorEditor (*this); }
bool KovraAudioProcessor::hasEditor() const { return true; }
int KovraAudioProcessor::getNumPrograms() { return 1; }
int KovraAudioProcessor::getCurrentProgram() { return 0; }
void KovraAudioProcessor::setCurrentProgram (int) {}
const juce::String KovraAudioProcessor::getProgramName (int) { return "Init"; }
void KovraAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KovraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

//==============================================================================
void KovraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    outputSampleRate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;

    wasPlaying = false;
    clearLoopState();
    switchScheduled = false;
    playingLoopBar.store (-1);
    appliedStartOffset = -1;
    offsetStepTick = noTick;
    crossfadeSamples = 0;
    lastOutput = {};
    transportPhase.store (-1.0f);
    lanePhase.store (-1.0f);
    beatPhase.store (-1.0f);

    scope->reset (outputSampleRate, maximumExpectedSamplesPerBlock);

    // Processing is stopped here, so the slot's volume is read without the engine lock.
    const int slot = activeSlot.load();
    slotGain = (slot >= 0 && (size_t) slot < slotSettings.size()) ? slotSettings[(size_t) slot].volume : 1.0f;
    masterGain = masterVolume.load();
    kickGain = kickSettings.volume;
    resetKickState();
    peakLevel.store (0.0f);
    resetClickState();
    clickGain = metronomeVolume.load();
    expectedHostBeats = -1.0;
    hostPositionExpected = false;
    expectedHostSample.reset();
    transportBeats = 0.0;
    hostPlayingKnown = false;
    hostWasPlaying = false;
    fileStepTick = noTick;
    currentFileStep.store (-1);
    captureStepTick = noTick;
    voiceActive = false;
    voiceCode = -1;
    portionPhase.store (-1.0f);
}

//==============================================================================
void KovraAudioProcessor::setMasterVolume (float gain)
{
    if (std::isfinite (gain))
        masterVolume.store (juce::jlimit (0.0f, 2.0f, gain));
}

void KovraAudioProcessor::setMetronomeVolume (float gain)
{
    if (std::isfinite (gain))
        metronomeVolume.store (juce::jlimit (0.0f, maxMetronomeVolume, gain));
}

void KovraAudioProcessor::resetVoice() noexcept
{
    voiceActive = false;
    voiceCode = -1;
    captureStepTick = noTick;
    portionPhase.store (-1.0f);
}

//==============================================================================
void KovraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*createStateXml (true), destData);
}

void KovraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The standalone's "load state" hands in any file's bytes, a saved session document too.
    loadSessionBytes (data, (size_t) sizeInBytes);
}

juce::Result KovraAudioProcessor::loadSessionBytes (const void* data, size_t sizeInBytes)
{
    if (const auto text = kovra::sessionTextOf (data, sizeInBytes))
        return loadSessionDocument (*text);

    return refuseSession (kovra::binaryDataMessage);
}

juce::Result KovraAudioProcessor::refuseSession (const juce::String& why)
{
    {
        const juce::SpinLock::ScopedLockType refusal (refusalLock);
        refusalMessage = why;
    }
    stateLoadRefused.store (true);
    return juce::Result::fail (why);
}

juce::Result KovraAudioProcessor::loadSessionDocument (const juce::String& text)
{
    const auto xml = kovra::parseDocumentFromOutside (text);

    // Only a session may replace the session: a foreign root would otherwise read as an empty one.
    const auto result = (xml != nullptr && kovra::hasTagIgnoringCase (*xml, "Kovra")) ? checkPresetCompatibility (*xml)
                                                                                       : juce::Result::fail (kovra::notASessionMessage (text));
    if (result.failed())
        return refuseSession (result.getErrorMessage());

    clearEditHistory();
    applyStateXml (*xml, true, nullptr);
    const juce::ScopedLock state (stateLock);

    // The loaded session is the user's, not the demo: the main window must not offer the demo
    // folder chooser over it, since choosing a folder would replace it.
    demoFilesMissing.store (false);
    demoStatus.clear();

    stateLoadCounter.fetch_add (1);
    return juce::Result::ok();
}

juce::Result KovraAudioProcessor::loadSessionFile (const juce::File& file)
{
    // A FIFO or device of that name would block the reader.
    juce::MemoryBlock bytes;
    if (kovra::isRegularFile (file))
    {
        // Sessions we write stay far below the cap; reading a larger file whole would only fill memory.
        if (file.getSize() > maxSessionFileBytes)
            return refuseSession (sessionTooLargeMessage);

        file.loadFileAsData (bytes);
    }

    return loadSessionBytes (bytes.getData(), bytes.getSize());
}

juce::String KovraAudioProcessor::stateRefusalText() const
{
    const juce::SpinLock::ScopedLockType refusal (refusalLock);
    const auto reason = refusalMessage.containsIgnoreCase ("not loaded: ") ? refusalMessage.fromFirstOccurrenceOf ("not loaded: ", false, true)
                                                                          : refusalMessage;
    return reason.isNotEmpty() ? "State not loaded: " + reason : juce::String (stateRefusedMessage);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KovraAudioProcessor (true);
}
