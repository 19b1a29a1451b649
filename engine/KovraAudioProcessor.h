#pragma once

#include "engine/Lanes.h"
#include "engine/Sample.h"
#include "engine/ScopeBuffer.h"
#include "engine/SessionRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <vector>

/** The instrument: owns every piece of session state, renders on the audio thread and
    offers the operations the windows call on the message thread.

    Locks, outermost first: stateLock, bankLock, engineLock, localPresetsLock; aliasesLock
    is innermost. processBlock only try-locks the first three and renders silence when one
    is busy, so every operation that holds one of them runs strictly between blocks. */
class KovraAudioProcessor : public juce::AudioProcessor
{
public:
    explicit KovraAudioProcessor (bool primary);
    ~KovraAudioProcessor() override;

    //==============================================================================
    // Framework overrides
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Plain settings
    void setMasterVolume (float gain);
    void setMetronomeVolume (float gain);

    static constexpr float maxMetronomeVolume = 3.98107f;

    std::atomic<double> tempo { 120.0 };
    std::atomic<bool> playing { false };
    std::atomic<bool> triplet { false };
    std::atomic<int> launchMode { 1 };
    std::atomic<int> workspaceBars { 2 };
    std::atomic<int> startOffset { 0 };
    std::atomic<int> matrixSlices { 16 };
    std::atomic<int> mouseQuantize { 16 };
    std::atomic<int> portionCode { 129 };
    std::atomic<float> masterVolume { 1.0f };
    std::atomic<bool> metronomeEnabled { false };
    std::atomic<float> metronomeVolume { 1.0f };
    std::atomic<bool> kickLocked { false };
    std::atomic<bool> sliceOrderEnabled { true };
    std::atomic<bool> repeatEnabled { true };
    std::atomic<bool> reverseLaneEnabled { true };
    std::atomic<bool> decayLaneEnabled { true };
    std::atomic<bool> dualSlices { false };
    std::atomic<bool> quantizeCursor { false };
    std::atomic<bool> fileSequenceEnabled { false };
    std::atomic<int> ringtracerCount { 8 };
    std::atomic<float> ringtracerRadius { 0.18f };
    std::atomic<float> ringtracerTrail { 0.65f };
    std::atomic<int> viewBank { 0 };
    juce::String globalPresetName; // under stateLock
    std::atomic<int> editLoopBar { -1 };

    //==============================================================================
    // Lanes and pattern
    /** Cell word of the default pattern's slice 0 with repeat 3. */
    static constexpr int defaultCellWord = 48;

    void initMatrixCells() noexcept;
    void initInactiveRhythm() noexcept;
    /** Slices per bar of the current mode and grid: 16 (24), or 8 (12) on the half grid. */
    int getSlicesPerBar() const noexcept;
    /** Table index of a slice count; unknown counts use the table of 16. */
    static int sliceCountIndex (int count) noexcept;

    std::array<std::atomic<int>, kovra::laneSteps> cells {};
    std::array<std::atomic<bool>, kovra::laneSteps> reverseSteps {};
    std::array<std::atomic<int>, kovra::laneFileSteps> fileSteps {};
    std::array<std::atomic<float>, kovra::lanePoints> decayPoints {};
    std::array<std::atomic<float>, kovra::lanePoints> trailX {};
    std::array<std::atomic<float>, kovra::lanePoints> trailY {};
    std::array<std::array<std::atomic<double>, kovra::markerEntries>, kovra::markerTables> sliceMarkers {};
    DecaySettings decaySettings; // under engineLock
    InactiveRhythm inactiveRhythm; // under engineLock
    /** Incremented by every whole-lane replacement, so a gesture's stale lane snapshot is never applied. */
    std::atomic<juce::uint32> laneGeneration { 0 };

    //==============================================================================
    // File-sequence trajectory


    //==============================================================================
    // Output stage and scope

    //==============================================================================
    // Capture words, written by the windows and consumed by the renderer
    std::atomic<int> captureCommand { -1 };
    std::atomic<int> fileCaptureIndex { -1 };
    std::atomic<float> decayCaptureValue { -1.0f };
    std::atomic<bool> captureActive { false };
    std::atomic<int> ringtracerCursorFile { -1 };
    std::atomic<float> ringtracerCursorX { 0.0f };
    std::atomic<float> ringtracerCursorY { 0.0f };

    //==============================================================================
    // Play outputs, published by the audio thread
    std::atomic<double> effectiveTempo { 120.0 };
    std::atomic<bool> hostSync { false };
    std::atomic<int> currentStep { -1 };
    std::atomic<int> currentSlice { -1 };
    std::atomic<int> currentRepeat { 2 };
    std::atomic<int> currentCell { -1 };
    std::atomic<float> portionPhase { -1.0f };
    std::atomic<float> lanePhase { -1.0f };
    std::atomic<float> transportPhase { -1.0f };
    std::atomic<int> playingLoopBar { -1 };
    std::atomic<float> decayValue { 0.5f };
    std::atomic<int> currentFileStep { -1 };
    std::atomic<float> fileStepPhase { 0.0f };
    std::atomic<float> ringtracerPhase { -1.0f };
    std::atomic<float> beatPhase { -1.0f };
    std::atomic<float> kickPhase { -1.0f };
    std::atomic<float> peakLevel { 0.0f };

    //==============================================================================
    // Sample bank and kick
    /** Decodes a WAV file; null when it is missing, unreadable, implausible or longer than 120 s. */
    static SamplePtr loadSampleFile (const juce::File& file);
    /** Index of the first path exactly equal to path, or -1. */
    static int findSamplePath (const juce::StringArray& paths, const juce::String& path);

    static constexpr int maxSlots = 16;
    static constexpr double maxSampleSeconds = 120.0;

    juce::Result loadSlot (int slot, const juce::File& file, bool autoBars);
    juce::Result activateSlot (int slot);
    juce::Result selectEditedSlot (int slot);
    void clearSlot (int slot);
    void moveSlot (int from, int to);
    void addBankFile (const juce::File& file);

    juce::StringArray getSamplePaths() const;
    SamplePtr getActiveSample() const;
    /** The active sample with the settings of the active slot. */
    std::pair<SamplePtr, FileSettings> getActiveSampleInfo() const;
    FileSettings getSlotSettings (int slot) const;
    void setSlotVolume (int slot, float volume);
    float getSlotVolume (int slot) const;
    void setSlotPitch (int slot, float semitones);
    void setSlotLoopBars (int slot, int bars);
    void setSlotPortion (int slot, double bars);
    void setEditedLoopBars (int bars);
    void setEditedPortion (double bars);
    int getEditedLoopBars() const;
    void requantizePortions (int slicesPerBar);
    void setSlotColour (int slot, juce::uint32 argb);
    juce::Colour getSlotColour (int slot) const;

    void setKickSettings (KickSettings settings);
    juce::Result loadKick (const juce::File& file);
    KickInfo getKickInfo() const;

    /** Bytes of decoded audio held by this processor, its snapshots and its preset instances,
        each Sample counted once. */
    juce::int64 getSampleMemoryBytes() const;
    /** Refreshes liveRetainedSet; the caller holds bankLock and engineLock. */
    void retainSampleSet();

    juce::StringArray samplePaths; // under bankLock
    std::vector<SamplePtr> samples;
    std::vector<FileSettings> slotSettings;
    std::atomic<juce::uint32> usedSlotsMask { 0 };
    std::atomic<juce::uint32> loadedSlotsMask { 0 };
    std::atomic<int> activeSlot { -1 };
    std::atomic<int> editedSlot { -1 };
    SamplePtr activeSample;
    SamplePtr kick;
    juce::String kickPath;
    KickSettings kickSettings;
    RetainedSampleSet liveRetainedSet;
    RetainedSampleSet partnerRetainedSet;
    double outputSampleRate = 44100.0;

    //==============================================================================
    // Local presets
    static constexpr int numLocalPresets = 128;

    std::map<int, LocalPreset> localPresets; // under localPresetsLock
    std::array<std::unique_ptr<KovraAudioProcessor>, numLocalPresets> localPresetInstances;
    std::unique_ptr<KovraAudioProcessor> partnerInstance;
    std::atomic<int> pendingLocalPreset { -1 };
    std::atomic<int> activeLocalPreset { -1 };
    bool switchFromPreset = false;
    bool switchScheduled = false;
    double switchTargetBeat = -1.0;
    std::atomic<juce::uint64> presetSwitchCounter { 0 };

    //==============================================================================
    // Edit history
    /** Opens an edit transaction; transactions nest and only the outermost end records a step. */
    void beginEditTransaction();
    /** Closes an edit transaction opened by beginEditTransaction. */
    void endEditTransaction();

    std::unique_ptr<HistorySnapshot> beginSnapshot;
    std::unique_ptr<HistorySnapshot> undoSnapshot;
    std::unique_ptr<HistorySnapshot> redoSnapshot;
    std::unique_ptr<HistorySnapshot> partnerUndoSnapshot;
    std::unique_ptr<HistorySnapshot> partnerRedoSnapshot;
    int transactionDepth = 0;

    //==============================================================================
    // File references
    std::map<juce::String, juce::String> fileAliases; // under aliasesLock
    std::map<juce::String, FileMetadata> fileMetadata;

    //==============================================================================
    // Demo session
    juce::String demoSamplesFolder;
    std::atomic<bool> demoFilesMissing { false };
    juce::String demoStatus;

    //==============================================================================
    // Scope
    std::unique_ptr<ScopeBuffer> scope;

    //==============================================================================
    // Load and status words polled by the main window
    std::atomic<int> stateLoadCounter { 0 };
    std::atomic<bool> stateLoadRefused { false };

    //==============================================================================
    // Locks, outermost first
    juce::CriticalSection stateLock;
    juce::CriticalSection bankLock;
    juce::CriticalSection engineLock;
    juce::CriticalSection localPresetsLock;
    juce::CriticalSection aliasesLock;

    //==============================================================================
    // Renderer state: audio thread, or the message thread under engineLock / in prepareToPlay
    static constexpr juce::int64 noTick = std::numeric_limits<juce::int64>::min() + 1;

    /** Silences the slice voice so the next step triggers afresh. */
    void resetVoice() noexcept;
    /** Stops the kick; it starts again at its next trigger interval. */
    void resetKickState() noexcept;

    double transportBeats = 0.0;
    double expectedHostBeats = -1.0;
    bool hostPlayingKnown = false;
    bool hostWasPlaying = false;
    bool wasPlaying = false;
    int appliedStartOffset = -1;
    juce::int64 offsetStepTick = noTick;
    int activeLoopBar = -1;
    juce::int64 loopStepTick = noTick;
    juce::int64 loopStartStep = 0;
    double loopExitOffset = 0.0;
    juce::int64 captureStepTick = noTick;
    juce::int64 fileStepTick = noTick;
    int fileLaneKey = -1;
    int portionKey = -1;
    int voiceCode = -1;
    double triggerBeat = 0.0;
    double voiceStart = 0.0;
    double voiceEnd = 0.0;
    double voicePosition = 0.0;
    bool voiceActive = false;
    bool voiceReversed = false;
    DecaySettings voiceEnvelope;
    double voiceDecayMs = 0.0;
    float slotGain = 1.0f;
    int crossfadeSamples = 0;
    std::array<float, 2> crossfadeFrom {};
    std::array<float, 2> lastOutput {};

    // Output stage
    juce::int64 kickTriggerTick = noTick;
    bool kickPlaying = false;
    double kickPosition = 0.0;
    double kickSamplesPlayed = 0.0;
    float kickGain = 1.0f;
    float masterGain = 1.0f;
    juce::int64 clickBeatTick = noTick;
    int clickSample = -1;
    double clickFrequency = 1320.0;
    float clickGain = 1.0f;

private:
    /** Tempo that the bank uses to detect loop lengths: the host's while synced. */
    double bankTempo() const noexcept;
    /** Pads the bank containers so that slot is a valid index of all three. */
    void growBankTo (int slot);
    /** Sets the mask bits of one slot from its path and sample. */
    void updateSlotMasks (int slot) noexcept;
    /** The portion stored for a slot with the given loop bars and requested portion. */
    double quantisedPortion (int loopBars, double portion, bool halfGrid) const noexcept;

    const bool isPrimary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovraAudioProcessor)
};
