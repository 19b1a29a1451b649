#pragma once

#include "engine/CaptureWords.h"
#include "engine/CaseInsensitive.h"
#include "engine/DemoEnvironment.h"
#include "engine/Lanes.h"
#include "engine/PortionCode.h"
#include "engine/RenderTypes.h"
#include "engine/RendererState.h"
#include "engine/RetainedSet.h"
#include "engine/Sample.h"
#include "engine/ScopeBuffer.h"
#include "engine/SessionRecords.h"
#include "engine/SessionState.h"
#include "engine/Trajectory.h"
#include "engine/WindowState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

/** The instrument: owns every piece of session state, renders on the audio thread and
    offers the operations the windows call on the message thread.

    One class, one source file per concern; each section below names its file:
    - KovraAudioProcessor.cpp: construction, framework overrides, plain settings
    - Sequencer.cpp: processBlock, the transport, host sync and block splitting
    - PlayingRuns.cpp: the playing renderer's views, runs, steps, captures and voice
    - OutputStage.cpp: kick, click, master gain, meter and what the scope is fed
    - Lanes.cpp, Trajectory.cpp: the pattern lanes and the file-sequence trajectory
    - Bank.cpp, SampleLoader.cpp: the sample bank, the kick and WAV decoding
    - SessionXml.cpp, SessionInstall.cpp: the session document written from a captured copy,
      read into a private instance and swapped into the live engine
    - History.cpp, LocalPresets.cpp: undo and redo, local presets
    - SessionForms.cpp: what a file or host block from outside holds, and why it is refused
    - WindowOperations.cpp: the windows' way in, their state and every edit they make
    - FileReferences.cpp, Demo.cpp: file aliases, relinking and what a document records of its
      files; the demo session
    The renderer's working types are in RenderTypes.h, the state it carries from view to view
    in RendererState.h, the scope ring in ScopeBuffer.h.

    Locks, outermost first: stateLock, bankLock, engineLock, localPresetsLock; aliasesLock
    is innermost. processBlock try-locks the bank and engine locks and renders silence when one
    stays busy past a copy's moment (the state lock guards nothing it reads); everyone else holds
    them only to copy or swap plain data, into room made before the lock (engine/RoomyCopy.h), so
    no heap call happens under them; an edit of what it plays takes them through a
    kovra::ScopedBankEdit (engine/RetainedSet.h). */
class KovraAudioProcessor : public juce::AudioProcessor,
                            private kovra::render::RendererState
{
public:
    explicit KovraAudioProcessor (bool primary);
    ~KovraAudioProcessor() override;

    //==============================================================================
    // KovraAudioProcessor.cpp: framework overrides (processBlock in Sequencer.cpp)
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
    // KovraAudioProcessor.cpp: plain settings
    void setMasterVolume (float gain);
    void setMetronomeVolume (float gain);

    /** +12 dB: 10 to the power 0.6. */
    static constexpr float maxMetronomeVolume = 3.9810717f;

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
private:
    juce::String globalPresetName; // under stateLock

public:
    std::atomic<int> editLoopBar { -1 };

    //==============================================================================
    // WindowOperations.cpp: the windows' way in, what they show and every edit they make, on
    // the message thread
    /** The lock-guarded state as the windows show it. It is assembled again, holding the locks
        only for a plain copy, when a counter of locked-state changes moved since the last one;
        otherwise the same object comes back and no lock is taken. */
    std::shared_ptr<const WindowState> getWindowState();

    void setTempo (double bpm) noexcept;
    void setPlaying (bool on) noexcept;
    void setMetronomeEnabled (bool on) noexcept;
    void setKickLocked (bool on) noexcept;
    void setDualSlices (bool on) noexcept;
    void setSliceOrderEnabled (bool on) noexcept;
    void setRepeatEnabled (bool on) noexcept;
    void setReverseLaneEnabled (bool on) noexcept;
    void setDecayLaneEnabled (bool on) noexcept;
    void setFileSequenceEnabled (bool on) noexcept;
    /** Mouse quantisation 4, 8 or 16; anything else is 16. */
    void setMouseQuantize (int steps) noexcept;
    void setRingtracerCount (int count) noexcept;
    void setRingtracerRadius (float radius) noexcept;
    void setRingtracerTrail (float trail) noexcept;
    /** The start offset, wrapped into the workspace's steps. */
    void setStartOffset (int steps) noexcept;
    /** Loops the lanes on one bar of the workspace; -1 lets them run from the transport. */
    void setEditLoopBar (int bar) noexcept;
    /** Loops on bar, or lets go when it already loops there. */
    void toggleEditLoopBar (int bar) noexcept;
    /** Stores one reverse flag; an out-of-range step is ignored. */
    void setReverseStep (int step, bool reversed) noexcept;
    /** Sets the slice field of every cell of the workspace, keeping their repeats. */
    void fillCellSlices (int slice) noexcept;
    /** Gives every workspace cell the slice of its step (half grid: per two), keeping repeats. */
    void resetCellSlices() noexcept;
    /** Sets the repeat field of every cell the span reaches, keeping their slices. */
    void fillCellRepeats (int repeat, kovra::LaneSpan span) noexcept;
    /** Shows local-preset bank 0..7 in the windows; others are clamped. */
    void setViewBank (int bank) noexcept;
    /** Sets every decay point of the workspace to level, clamped to 0..1. */
    void fillDecayPoints (float level) noexcept;
    /** The output peak since the last call, which starts a new one. */
    float takePeakLevel() noexcept;
    /** True once after a session from outside was refused. */
    bool takeStateLoadRefused() noexcept;

    /** Live recording: the renderer writes what these words say at each step it passes. */
    void captureCell (int slice, int repeat) noexcept;
    /** Records a slice and keeps each step's repeat. */
    void captureSlice (int slice) noexcept;
    /** Records a repeat code and keeps each step's slice. */
    void captureRepeat (int repeat) noexcept;
    /** Records a file 0..15 into the file lane. */
    void captureFile (int file) noexcept;
    /** Records a decay level into the decay lane. */
    void captureDecay (float level) noexcept;
    /** Ends a cell, slice or repeat recording; file and decay recordings go on. */
    void releaseCellCapture() noexcept;
    /** Ends the recordings a mouse gesture makes: cell, file and decay. */
    void endLiveCaptures() noexcept;
    /** Ends every live recording: all capture words back to idle. */
    void idleCaptureWords() noexcept;
    /** Hides the recording cursor of the circle. */
    void hideRingtracerCursor() noexcept;

    /** Cell word of the default pattern's slice 0 with repeat 3. */
    static constexpr int defaultCellWord = 48;

    /** Writes the default matrix over the active workspace. */
    void initMatrixCells() noexcept;
    /** Resets the stored pattern of the other rhythm mode to its defaults. */
    void initInactiveRhythm() noexcept;
    /** Slices per bar of the current mode and grid: 16 (24), or 8 (12) on the half grid. */
    int getSlicesPerBar() const noexcept;
    /** Table index of a slice count; unknown counts use the table of 16. */
    static int sliceCountIndex (int count) noexcept;
    /** Packs a slot's loop bars, selected portion and grid into the portion code. */
    static int encodePortionCode (int loopBars, double portion, bool halfGrid, int matrixSlices, bool triplet) noexcept
    {
        return kovra::encodePortionCode (loopBars, portion, halfGrid, matrixSlices, triplet);
    }
    /** Loop length in bars (1, 2 or 4) that best fits a file of this length at this tempo. */
    static int detectLoopBars (double seconds, double bpm) noexcept { return kovra::detectLoopBars (seconds, bpm); }
    /** The colour a slot or preset shows while its own colour is 0. */
    static juce::Colour defaultColourForIndex (int index) { return kovra::defaultColourForIndex (index); }

    /** Stores one step cell; slice and repeat are clamped, an out-of-range step is ignored. */
    void setMatrixCell (int step, int slice, int repeat);
    /** Sets the slice count of the matrix, mapped onto the counts the current mode offers. */
    void setMatrixSlices (int count);
    /** Start of slice i (clamped) as a fraction of the sliced window. */
    double getSliceMarker (int i) const noexcept;
    /** Moves an inner slice marker, keeping markers strictly increasing. */
    void setSliceMarker (int i, double position);
    /** Stores the decay envelope, clamped; ignored when any field is not finite. */
    void setDecaySettings (DecaySettings settings);
    /** A copy of the decay envelope. */
    DecaySettings getDecaySettings() const;
    /** Stores one decay point, clamped to 0..1. */
    void setDecayPoint (int point, float level);
    /** One decay point, the index clamped to the lane. */
    float getDecayPoint (int point) const noexcept;
    /** The decay lane interpolated at a position in beats, wrapping at the end of the workspace. */
    float getDecayValueAt (double beats) const noexcept;
    /** Sets the workspace to 1, 2 or 4 bars; the lanes keep their contents. */
    void setWorkspaceBars (int bars);
    /** Switches between straight and triplet time, swapping the live and the stored pattern. */
    void setTriplet (bool on);
    /** Rotates the lanes so that the start offset becomes 0; returns the rotation in steps. */
    int commitStartOffset();
    /** Puts the pattern of the workspace back to its defaults. */
    void resetPattern();
    /** Rewrites the repeat or the slice field of the workspace's cells, at random or to the defaults. */
    void randomizeMatrix (bool repeats, bool random, bool slow);
    /** Sets the reverse lane of the workspace at random or clears it. */
    void randomizeReverseLane (bool random, bool slow);
    /** Fills the decay lane of the workspace with random levels held over quantised segments. */
    void randomizeDecayLane (bool slow);
    /** Fills the file lane of the workspace with random files of the bank. */
    void randomizeFileSequence (bool slow);
    /** Sets every file step of the workspace to the edited slot. */
    void fillFileSequence();

    std::array<std::atomic<int>, kovra::laneSteps> cells {};
    std::array<std::atomic<bool>, kovra::laneSteps> reverseSteps {};
    std::array<std::atomic<int>, kovra::laneFileSteps> fileSteps {};
    std::array<std::atomic<float>, kovra::lanePoints> decayPoints {};
    std::array<std::atomic<float>, kovra::lanePoints> trailX {};
    std::array<std::atomic<float>, kovra::lanePoints> trailY {};
    std::array<std::array<std::atomic<double>, kovra::markerEntries>, kovra::markerTables> sliceMarkers {};
private:
    DecaySettings decaySettings; // under engineLock
    InactiveRhythm inactiveRhythm; // under engineLock

public:
    /** Incremented by every whole-lane replacement, so a gesture's stale lane snapshot is never applied. */
    std::atomic<juce::uint32> laneGeneration { 0 };

    //==============================================================================
    // Trajectory.cpp: file-sequence trajectory
    /** Highest bank index in use by the bank or the file lane, 1..15. */
    int getHighestFileIndex() const noexcept;
    /** Sets one file step and, when it changes, the step's trajectory points; safe on the audio thread. */
    void setFileStep (int step, int file) noexcept;
    /** Empties the file lane and the trajectory of the workspace. */
    void clearFileTrajectory() noexcept;
    /** Writes the step point of file into the trajectory points of step; safe on the audio thread. */
    void setTrajectoryForStep (int step, int file) noexcept;
    /** Files laid out on the circle now. */
    int getDisplayedFileCount() const noexcept;
    /** The file lane and trajectory as they are now, for a lane-editing gesture. */
    LaneSnapshot takeLaneSnapshot() const noexcept;
    /** Writes a gesture's edited steps with smooth trajectory joins; ignores a snapshot taken
        before the workspace, rhythm or whole lanes changed. */
    void applyLaneSnapshot (const LaneSnapshot& snapshot);
    /** The trajectory at a workspace phase, interpolated and wrapping; (0, 0) for a phase that is not finite. */
    juce::Point<float> getTrajectoryPoint (float phase) const noexcept;
    /** Publishes the recording cursor, its file last. */
    void setRingtracerCursor (float x, float y, int file) noexcept;

    //==============================================================================
    // OutputStage.cpp: output stage
    using KickSpan = kovra::render::KickSpan;

    /** The span of a kick of kickSamples samples at kickRate under settings, played at outputRate. */
    static KickSpan computeKickSpan (int kickSamples, double kickRate, const KickSettings& settings, double outputRate) noexcept;

    //==============================================================================
    // Capture words, written by the windows and consumed by the renderer
    std::atomic<int> captureCommand { kovra::capture::idle };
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
    /** Blocks output as silence because a lock was busy: each one is an audible dropout. */
    std::atomic<juce::uint32> lockSilencedBlocks { 0 };

    //==============================================================================
    // Bank.cpp: sample bank and kick (decoding in SampleLoader.cpp)
    /** Decodes a WAV file; null when it is missing, unreadable, implausible or longer than 120 s. */
    static SamplePtr loadSampleFile (const juce::File& file);
    /** What loadSampleFile would make of a file, from its header and chunk table alone, without
        decoding: nothing where it would refuse the file. */
    static std::optional<SampleFileProbe> probeSampleFile (const juce::File& file);
    /** Index of the first path exactly equal to path, or -1. */
    static int findSamplePath (const SamplePaths& paths, const juce::String& path);

    static constexpr int maxSlots = kovra::grid::bankSlots;
    static constexpr double maxSampleSeconds = 120.0;

    /** Puts a file into slot 0..15, growing the bank; a file that does not decode changes nothing.
        Into the active slot, or the one the session names active, it plays (as addBankSample). */
    juce::Result loadSlot (int slot, const juce::File& file, bool autoBars);
    /** loadSlot with the file decoded beforehand (null: it did not decode). */
    juce::Result loadSlot (int slot, const juce::File& file, SamplePtr sample, bool autoBars);
    /** Makes a slot the active and edited one, decoding its file when it is missing. */
    juce::Result activateSlot (int slot);
    /** Edits a slot; outside FILE SEQ mode also activates it. */
    juce::Result selectEditedSlot (int slot);
    /** Empties a slot and keeps its settings; slots outside the bank are ignored. */
    void clearSlot (int slot);
    /** Moves a slot's file and settings to another index and remaps every index that names a slot. */
    void moveSlot (int from, int to);
    /** Puts a file decoded beforehand into the slot that holds its path, else the first empty or a
        new one, and returns it (-1: the bank is full). A slot that has its sample keeps it. */
    int addBankSample (const juce::File& file, SamplePtr sample);
    /** addBankSample with the file decoded here; one that does not decode stays a missing slot. */
    void addBankFile (const juce::File& file);

    /** A copy of the slot paths. */
    juce::StringArray getSamplePaths() const;
    /** The sample the renderer plays. */
    SamplePtr getActiveSample() const;
    /** The active sample with the settings of the active slot. */
    std::pair<SamplePtr, FileSettings> getActiveSampleInfo() const;
    /** A slot's settings; outside the bank, defaults with the loop and portion of portionCode. */
    FileSettings getSlotSettings (int slot) const;
    /** Stores a slot gain clamped to 0..2; non-finite values are ignored. */
    void setSlotVolume (int slot, float volume);
    /** A slot's gain, 1 outside the bank. */
    float getSlotVolume (int slot) const;
    /** Stores a slot pitch clamped to -12..12 semitones; non-finite values are ignored. */
    void setSlotPitch (int slot, float semitones);
    /** Sets a slot's loop length to 1, 2 or 4 bars and requantises its portion. */
    void setSlotLoopBars (int slot, int bars);
    /** Sets a slot's portion start, quantised to the window of the matrix. */
    void setSlotPortion (int slot, double bars);
    /** Loop length of the edited slot, or of portionCode when none is edited. */
    void setEditedLoopBars (int bars);
    /** Portion of the edited slot, or of portionCode when none is edited. */
    void setEditedPortion (double bars);
    /** Loop length of the edited slot. */
    int getEditedLoopBars() const;
    /** Re-encodes portionCode and every slot's portion for a new half-grid flag. */
    void requantizePortions (int slicesPerBar);
    /** Stores an opaque colour for a slot; 0 means the default of its index. */
    void setSlotColour (int slot, juce::uint32 argb);
    /** The stored colour of a slot or the default of its index. */
    juce::Colour getSlotColour (int slot) const;

    /** Clamps and stores the kick settings, restarting the kick when its timing changes. */
    void setKickSettings (KickSettings settings);
    /** Replaces the kick sample with a .wav file; the settings stay. */
    juce::Result loadKick (const juce::File& file);
    /** loadKick with the file decoded beforehand (null: it did not decode). */
    juce::Result loadKick (const juce::File& file, SamplePtr sample);
    /** A copy of the kick sample, settings and path. */
    KickInfo getKickInfo() const;

    /** Bytes of decoded audio held by this processor, its snapshots and its preset instances,
        each Sample counted once. */
    juce::int64 getSampleMemoryBytes() const;
    /** Refreshes liveRetainedSet in place, dropping what the previous set held: only for an
        instance that nothing plays yet, such as a session reader; the caller holds bankLock and engineLock. */
    void retainSampleSet();
    /** retainSampleSet in room from kovra::roomForRetainedSet, which leaves with the previous
        set; a kovra::ScopedBankEdit calls it at its end. */
    void retainSampleSet (RetainedSampleSet& room);

private:
    SamplePaths samplePaths; // under bankLock
    std::vector<SamplePtr> samples;
    std::vector<FileSettings> slotSettings;

public:
    std::atomic<juce::uint32> usedSlotsMask { 0 };
    std::atomic<juce::uint32> loadedSlotsMask { 0 };
    std::atomic<int> activeSlot { -1 };
    std::atomic<int> editedSlot { -1 };
private:
    SamplePtr kick;
    juce::String kickPath;
    KickSettings kickSettings;
    RetainedSampleSet liveRetainedSet;
    RetainedSampleSet partnerRetainedSet;

public:
    double outputSampleRate = 44100.0;

    //==============================================================================
    // LocalPresets.cpp: local presets
    static constexpr int numLocalPresets = 128;
    static constexpr int localPresetBanks = 8;
    static constexpr int localPresetsPerBank = 16;

    /** Stores the current session as preset n and makes it the active preset. */
    void storeLocalPreset (int n);
    /** Removes preset n with its name, colour and instance. */
    void clearLocalPreset (int n);
    /** Reads preset n into the live engine now; false when it has no stored state. */
    bool loadLocalPresetNow (int n);
    /** The click on a preset: cancels a pending switch to it, loads it now, or arms a quantised swap. */
    bool launchLocalPreset (int n);
    /** Rebuilds instance n from its stored state, sharing every sample already decoded by path. */
    void buildLocalPresetInstance (int n);
    /** Rebuilds instance n from document, which preset n stores or is about to store. */
    void buildLocalPresetInstance (int n, const juce::XmlElement& document);
    /** Adds to snapshot the samples decoded by the preset instances and the read under way, and
        a kick of the preset's path; the caller holds stateLock. */
    void widenWithDecodedSamples (HistorySnapshot& snapshot, const juce::String& kickPathOfPreset,
                                  const juce::String& kickFileOfPreset) const;
    /** Sets the launch mode (0 immediate, 1 next beat, 2 next 4-beat bar) and re-times a pending switch. */
    void setLaunchMode (int mode);
    /** Moves preset a to b, shifting those between; colours stay as shown and indexes follow. */
    void moveLocalPreset (int a, int b);
    /** Sets the name and colour of preset n; an entry left with nothing is removed. */
    void setLocalPresetInfo (int n, const juce::String& name, const juce::String& colour);
    /** The name and colour of preset n, or two empty strings. */
    std::pair<juce::String, juce::String> getLocalPresetInfo (int n) const;
    /** True when preset n has a stored state. */
    bool hasLocalPreset (int n) const;
    /** True when any preset of bank 0..7 has a stored state. */
    bool bankHasLocalPresets (int bank) const;
    /** A copy of the global preset name. */
    juce::String getGlobalPresetName() const;

private:
    std::map<int, LocalPreset> localPresets; // under localPresetsLock
    // Replaced under stateLock, bankLock and engineLock, on the message thread or on whichever
    // thread a host restores a state from: the audio thread reads them under its two locks,
    // every other reader holds stateLock.
    std::array<std::unique_ptr<KovraAudioProcessor>, numLocalPresets> localPresetInstances;
    std::unique_ptr<KovraAudioProcessor> partnerInstance;

public:
    std::atomic<int> pendingLocalPreset { -1 };
    std::atomic<int> activeLocalPreset { -1 };
    bool switchFromPreset = false;
    bool switchScheduled = false;
    double switchTargetBeat = -1.0;
    std::atomic<juce::uint64> presetSwitchCounter { 0 };

    //==============================================================================
    // SessionXml.cpp, SessionInstall.cpp: session document
    /** The session as a Kovra document; full adds aliases, metronome, global name and local presets. */
    std::unique_ptr<juce::XmlElement> createStateXml (bool full);
    /** Copies what a document holds out of the session; the caller holds bankLock and engineLock. */
    void captureSession (SessionState& into) const;
    /** The document of a captured session, as createStateXml writes it; of the locks the audio
        thread tries it takes only stateLock, to copy a full document's global name. */
    std::unique_ptr<juce::XmlElement> writeStateXml (const SessionState& session, bool full);
    /** Replaces the session with a document's content; restoreFrom reuses a snapshot's samples.
        The document is read into a private instance first and only swapped in under the locks. */
    void applyStateXml (const juce::XmlElement& xml, bool full, const HistorySnapshot* restoreFrom);
    /** Reads a document straight into this instance, under its own locks: only for an instance
        that nothing plays or reads yet. */
    void readStateXml (const juce::XmlElement& xml, bool full, const HistorySnapshot* restoreFrom);
    /** A private instance that has read a document as applyStateXml reads it into this one. */
    std::unique_ptr<KovraAudioProcessor> prepareSessionRead (const juce::XmlElement& xml, bool full, const HistorySnapshot* restoreFrom);
    /** Takes over a prepared read's session and leaves the replaced one in reader; plain is a
        read that is neither full nor from a snapshot. The caller holds stateLock, bankLock and engineLock. */
    void installSessionRead (KovraAudioProcessor& reader, bool full, bool plain);
    /** Ok when a document from outside may be read, else the reason. */
    static juce::Result checkPresetCompatibility (const juce::XmlElement& xml);
    /** Adds size and length of a referenced file to a File or Kick element (FileReferences.cpp). */
    void writeFileMetadata (juce::XmlElement& element, const SamplePtr& sample);
    /** Records the size and length of every file a document describes, nested presets included
        (FileReferences.cpp). */
    void readFileMetadata (const juce::XmlElement& element);
    /** The Sample of a file for the read under way: reusable when given, else the one decoded
        earlier in this read, else a new decode. */
    SamplePtr sampleForRead (const juce::File& file, const SamplePtr& reusable);

    /** Samples of the session read under way by full path, so that each file is decoded once
        however many slots, kicks and preset instances name it; emptied when the read ends. */
private:
    std::map<juce::String, SamplePtr> decodedForRead; // under stateLock
    /** Guards fileMetadata; the audio thread never takes it. */
    juce::CriticalSection metadataLock;

public:

    //==============================================================================
    // History.cpp: edit history
    /** Opens an edit transaction; transactions nest and only the outermost end records a step. */
    void beginEditTransaction();
    /** Closes an edit transaction opened by beginEditTransaction. */
    void endEditTransaction();
    /** Applies the undo (or redo) step; false when there is none or a transaction is open. */
    bool restoreSnapshot (bool redo);
    /** Applies the undo step; false when there is none or a transaction is open. */
    bool undoLastEdit();
    /** Applies the redo step; false when there is none or a transaction is open. */
    bool redoLastEdit();
    /** True when an undo step exists and no transaction is open. */
    bool hasUndoStep() const;
    /** True when a redo step exists and no transaction is open. */
    bool hasRedoStep() const;
    /** Drops every step and closes any open transaction. */
    void clearEditHistory();
    /** The current session with its aliases and the samples it needs. */
    std::unique_ptr<HistorySnapshot> takeSnapshot();

    /** An edit transaction for its lifetime. Declared before an operation takes its locks, it
        takes and compares its snapshots while none of them is held. */
    struct ScopedEditTransaction
    {
        explicit ScopedEditTransaction (KovraAudioProcessor& p) : processor (p) { processor.beginEditTransaction(); }
        ~ScopedEditTransaction() { processor.endEditTransaction(); }
        JUCE_DECLARE_NON_COPYABLE (ScopedEditTransaction)

    private:
        KovraAudioProcessor& processor;
    };

private:
    std::unique_ptr<HistorySnapshot> beginSnapshot;
    std::unique_ptr<HistorySnapshot> undoSnapshot;
    std::unique_ptr<HistorySnapshot> redoSnapshot;
    std::unique_ptr<HistorySnapshot> partnerUndoSnapshot;
    std::unique_ptr<HistorySnapshot> partnerRedoSnapshot;
    /** Partner switches the audio thread has made: the renderer never takes the state lock, so
        it counts the history swap it owes instead. Only ever counts up. */
    std::atomic<juce::uint32> historySwaps { 0 };
    /** The count of partner switches the history has followed; under stateLock. */
    juce::uint32 historySwapsSettled = 0;
    /** Makes the swaps owed by partner switches; the caller holds stateLock. */
    void settleHistorySwaps() noexcept;
    /** A snapshot of a session captured under the locks, with its preset; writes with no lock held. */
    std::unique_ptr<HistorySnapshot> snapshotOf (SessionState& session, int preset);
    int transactionDepth = 0;

public:
    /** Transactions opened so far: lets window tests show that polling never opens one. */
    std::atomic<juce::uint32> editTransactionsBegun { 0 };
    /** Moves on every edit, bank change, alias change and session read, so a window can tell
        without taking a lock that nothing under the locks changed since it last looked: each
        lock it takes is a moment in which the audio thread could find it busy. */
    std::atomic<juce::uint32> lockedStateEdits { 0 };

    /** The lock-hold benchmark watches the locks the audio thread tries (bench/LockHoldBench.cpp). */
    friend struct LockProbe;

    //==============================================================================
    // FileReferences.cpp: file references
    /** Sets the display name of a file; an empty alias removes it. */
    void setFileAlias (const juce::String& path, const juce::String& alias);
    /** The alias of a file, or empty; a relative path is taken from the working directory. */
    juce::String findFileAlias (const juce::String& path) const;
    /** The alias, else the file name without extension; empty for an empty path. */
    juce::String getDisplayName (const juce::String& path) const;
    /** Replaces the alias map from a document's FileAliases child. */
    void readFileAliases (const juce::XmlElement& root);
    /** Adds a FileAliases child holding the alias map. */
    void writeFileAliases (juce::XmlElement& root) const;
    /** The session's missing WAV files, nested presets included, once each, sorted by path. */
    std::vector<FileMetadata> getMissingFiles();
    /** Points every reference of each old path at its new file and reloads the session;
        decodes every new file first and changes nothing when one fails. */
    juce::Result relinkFiles (const std::map<juce::String, juce::File>& oldToNew);
    /** relinkFiles with the new files decoded beforehand, keyed by full path; one absent there
        or null did not decode. */
    juce::Result relinkFiles (const std::map<juce::String, juce::File>& oldToNew, std::map<juce::String, SamplePtr> newFiles);

private:
    std::map<juce::String, juce::String, kovra::CaseInsensitiveLess> fileAliases; // under aliasesLock
    std::map<juce::String, FileMetadata> fileMetadata;

public:

    //==============================================================================
    // Demo.cpp: demo session
    using DemoEnvironment = kovra::DemoEnvironment;

    /** Loads the embedded demo against folder; empty on success, else why nothing changed. */
    juce::String loadEmbeddedDemo (const juce::File& folder, bool strict);
    /** Loads a demo document given as text, as loadEmbeddedDemo does with the embedded one. */
    juce::String loadDemoDocument (const juce::String& text, const juce::File& folder, bool strict);
    /** Strict load from a chosen folder, which is then remembered; empty on success. */
    juce::String setDemoSamplesFolder (const juce::File& folder, const DemoEnvironment& where = DemoEnvironment::current());
    /** The start-up of a primary instance: DemoSamples beside the module, else the remembered folder. */
    void startDemoSession (const DemoEnvironment& where);
    /** Options of the demo preference file under a home folder. */
    static juce::PropertiesFile::Options demoPreferenceOptions (const juce::File& home);

    juce::File demoSamplesFolder;
    std::atomic<bool> demoFilesMissing { false };
    juce::String demoStatus;

    //==============================================================================
    // Scope: fed by the renderer, read by the main window without a lock
    std::unique_ptr<ScopeBuffer> scope;

    //==============================================================================
    // KovraAudioProcessor.cpp: sessions from outside
    /** Reads a whole session document from outside, as a host restore does: text that is not a
        readable session (too deep, a DTD, not a Kovra root, an incompatible version) sets
        stateLoadRefused and changes nothing; the refusal says what the text is. */
    juce::Result loadSessionDocument (const juce::String& text);
    /** loadSessionDocument with a file the user chose, a plain document or a host-state block;
        a file over maxSessionFileBytes is refused unread. */
    juce::Result loadSessionFile (const juce::File& file);
    /** The status sentence of the last refused session, for the window that polls stateLoadRefused. */
    juce::String stateRefusalText() const;

    static constexpr juce::int64 maxSessionFileBytes = 64 * 1024 * 1024;
    static constexpr const char* sessionTooLargeMessage = "Preset not loaded: the file is larger than 64 MB.";

    /** Why a refused session was not read, when the compatibility check gives no reason. */
    static constexpr const char* stateRefusedMessage
        = "State not loaded: incompatible preset format. Load a normalized preset or use the matching Kovra version.";

    //==============================================================================
    // Load and status words polled by the main window
    std::atomic<int> stateLoadCounter { 0 };
    std::atomic<bool> stateLoadRefused { false };

private:
    /** The tests' one doorway to the renderer's own state (tests/support/RendererProbe.h). */
    friend struct RendererProbe;
    /** The tests' one doorway to the locks and what they guard (tests/support/ProcessorProbe.h). */
    friend struct ProcessorProbe;
    /** Every edit of what the audio thread plays takes the locks through one. */
    friend class kovra::ScopedBankEdit<KovraAudioProcessor>;
    using BankEdit = kovra::ScopedBankEdit<KovraAudioProcessor>;

    // The parts of the session document that live under the engine and local-preset locks
    static void readInactiveRhythm (KovraAudioProcessor&, const juce::XmlElement* e);
    static void writeLocalPresets (KovraAudioProcessor&, juce::XmlElement& root);
    static void readLocalPresets (KovraAudioProcessor&, const juce::XmlElement& root);

    // readStateXml part by part, in its order: each part may rely on the ones before it
    /** Metronome, launch mode and kick lock, as far as the kind of read takes them over. */
    void readPlayModes (const juce::XmlElement& xml, bool full, bool plain);
    /** The kick file and settings; a candidate kick is reused for the same file. */
    void readKick (const juce::XmlElement& xml, const HistorySnapshot* restoreFrom);
    /** Triplet time, the other time's rhythm, workspace and start offset; captures go idle. */
    void readRhythm (const juce::XmlElement& xml);
    /** The lane switches and the reverse and decay lanes. */
    void readLaneSwitches (const juce::XmlElement& xml);
    /** Master volume, tempo, dual slices and mouse quantising. */
    void readPlaySettings (const juce::XmlElement& xml);
    /** Matrix slices and the selected portion; true when the document's grid is the half grid. */
    bool readGrid (const juce::XmlElement& xml);
    /** The slots' paths and settings, their audio not yet. */
    void readFileList (const juce::XmlElement& xml, bool halfGrid);
    /** The audio of each listed slot; a candidate's sample is reused for the same file. */
    void decodeFiles (const SamplePaths& candidatePaths, const std::vector<SamplePtr>& candidateSamples);
    /** The Ringtracer and the file sequence, over cleared trails. */
    void readTrajectory (const juce::XmlElement& xml);
    /** The active slot and the edited one. */
    void readSlotChoice (const juce::XmlElement& xml);
    /** Preset n's stored document, or null; it can then be read without any lock. */
    static std::shared_ptr<const juce::XmlElement> presetDocument (const KovraAudioProcessor&, int n);

    /** Either form of a session, or binary data refused as such. */
    juce::Result loadSessionBytes (const void* data, size_t sizeInBytes);
    /** Keeps why for the window, sets stateLoadRefused and returns the failure. */
    juce::Result refuseSession (const juce::String& why);

    /** The slot the session names active, kept while no slot can be (its file was missing when a
        document named it): documents, undo steps and relinks name it as the active slot. It moves
        with its slot and is forgotten when that slot is cleared, or when a file goes into it by
        any way, which makes that slot the active one. */
    std::atomic<int> namedActiveSlot { -1 };

    /** Decodes a slot's file for activateSlot. Empty: loadSampleFile. Tests put a decoder here
        that changes the bank meanwhile, as MIDI preset switches during a long decode do. */
    std::function<SamplePtr (const juce::File&)> slotFileDecoder;

    // Written by whichever thread restores a state, read by the window; never by the audio thread.
    juce::SpinLock refusalLock;
    juce::String refusalMessage;

    //==============================================================================
    // Locks, outermost first: only the processor's own operations take them
    juce::CriticalSection stateLock;
    juce::CriticalSection bankLock;
    juce::CriticalSection engineLock;
    juce::CriticalSection localPresetsLock;
    juce::CriticalSection aliasesLock;

    //==============================================================================
    // Window state
    using LockedStateKey = std::array<juce::uint64, 6>;

    /** The counters whose movement means something under the locks may have changed. */
    LockedStateKey lockedStateKey() const noexcept;
    /** A new window state but for the memory figure; holds each lock only to copy what lives under it. */
    std::shared_ptr<WindowState> assembleWindowState();

    std::shared_ptr<const WindowState> windowState;
    LockedStateKey windowStateKey {};
    // Counting the decoded audio walks every preset instance under the locks, so a run of edits
    // counts it at most once a second and carries the last figure over meanwhile.
    double sampleMemoryCountedAt = 0.0;
    bool sampleMemoryStale = false;

    //==============================================================================
    // Sequencer.cpp: sequencer
    using SliceRates = kovra::render::SliceRates;

    /** Renders [split point, sample) of the host block and moves the split point there. */
    void renderUpTo (int sample) noexcept;
    /** Renders one view of the host block whose first sample is startSample of that block;
        the caller holds bankLock and engineLock and keeps denormals off. */
    void renderBlock (juce::AudioBuffer<float>& view, juce::MidiBuffer& scratch, int startSample) noexcept;
    /** Window and rate of the active slot; a changed portion key resets the voice. */
    SliceRates computeSliceRates (double bps) noexcept;
    /** Attack-decay part of the sounding voice's envelope, ms after its trigger. */
    double getDecayGain (double ms) const noexcept;
    /** Registers a MIDI request for a local preset; the renderer applies it at its quantised sample. */
    void requestLocalPresetSwitch (int preset) noexcept;
    /** Performs the pending local-preset switch; the renderer calls it with its locks held. */
    void applyPendingSwitch() noexcept;
    /** Takes another instance's pattern, bank and settings; with swap that instance gets ours. */
    void copyPatternFrom (KovraAudioProcessor& other, bool swap) noexcept;

    //==============================================================================
    // Renderer state (RendererState.h): audio thread, or the message thread under engineLock /
    // in prepareToPlay
    /** Silences the slice voice so the next step triggers afresh. */
    void resetVoice() noexcept;
    /** Forgets the edit loop, so the lanes run from the transport again. */
    void clearLoopState() noexcept;
    /** Makes the renderer take the lanes afresh: voice, capture step, portion and file lane. */
    void forgetRenderedPattern() noexcept;
    /** Stops the kick; it starts again at its next trigger interval. */
    void resetKickState() noexcept;

    //==============================================================================
    // OutputStage.cpp: output stage and scope, the renderer's side
    /** Adds kick and click to a rendered view, applies the master gain and feeds peak, scope and phases. */
    void renderOutputStage (juce::AudioBuffer<float>& view, double startBeats, double bps) noexcept;
    /** Silences the metronome click; the next beat it sees starts one only at its exact start. */
    void resetClickState() noexcept;

    //==============================================================================
    // The renderer: transport in Sequencer.cpp, playing runs in PlayingRuns.cpp, output runs in
    // OutputStage.cpp. Its voice source, under engineLock; the windows read it through
    // getActiveSample and getActiveSampleInfo
    SamplePtr activeSample;

    /** The windows only poll the play outputs, each on its own: a release store is all they
        need, and one that would change nothing is left out. */
    template <typename T>
    static void publish (std::atomic<T>& output, T value) noexcept
    {
        if (output.load (std::memory_order_relaxed) != value)
            output.store (value, std::memory_order_release);
    }

    // The renderer's working types, in RenderTypes.h
    using Transport = kovra::render::Transport;
    using PlayView = kovra::render::PlayView;
    using VoiceSpan = kovra::render::VoiceSpan;
    using EnvelopeRun = kovra::render::EnvelopeRun;
    using RateConstants = kovra::render::RateConstants;
    using OutputView = kovra::render::OutputView;
    using KickMix = kovra::render::KickMix;

    /** The transport of a view starting at startSample of the host's block; a host jump resets
        the loop, voice, kick and click. */
    Transport readTransport (int startSample) noexcept;
    /** Applies a pending local-preset switch when it is due; true when it fell inside the view,
        which is then rendered in two parts around it. */
    bool renderAroundPendingSwitch (juce::AudioBuffer<float>& view, juce::MidiBuffer& scratch, int startSample,
                                    const Transport& transport, bool wasPlayingBefore) noexcept;
    /** The stopped transport: silence, idle play outputs and a renderer that starts afresh. */
    void renderStopped (int length, bool sync) noexcept;
    /** Where a synced view starts, from the host's beat position and its sample position when
        it has one: the running position while the host's transport runs on, the host's own
        after a relocation (which resets the loop, voice, kick and click) or beyond its rounding. */
    double followHostTransport (double hostBeats, std::optional<juce::int64> hostSample, double bps) noexcept;
    /** Renders a playing view starting at transport position startPos, run by run. */
    void renderPlaying (juce::AudioBuffer<float>& view, double startPos, double bps) noexcept;

    const RateConstants& rateConstants (double sampleRate) noexcept;
    RateConstants cachedRateConstants;

    PlayView beginPlayView (juce::AudioBuffer<float>& view, double startPos, double bps) noexcept;
    /** Volume of the active slot, 1 outside the bank. */
    float activeSlotVolume() const noexcept;
    /** Evaluates every per-sample rule at sample and returns the end of the run it starts. */
    int startRun (PlayView& v, int sample) noexcept;
    void applyStartOffset (PlayView& v) noexcept;
    void followEditLoop (PlayView& v) noexcept;
    double lanePositionAt (const PlayView& v, double pos) const noexcept;
    void stepFileSequence (PlayView& v) noexcept;
    /** Writes the Ringtracer trail and a recorded decay level; true while either records. */
    bool recordIntoLanes (PlayView& v) noexcept;
    float decayValueOf (const PlayView& v) const noexcept;
    void stepCaptures (PlayView& v) noexcept;
    void triggerStep (PlayView& v, double pos) noexcept;
    /** The next sample after sample at which any per-sample rule could decide differently. */
    int runEnd (const PlayView& v, int sample) const noexcept;
    /** The envelope of the sounding voice at transport position pos, release included. */
    EnvelopeRun envelopeAt (double pos, const PlayView& v) const noexcept;
    /** The voice, its envelope, the slot gain and the crossfade over [from, to). */
    void renderVoiceRun (PlayView& v, int from, int to) noexcept;
    /** The sounding voice from from until it ends or to; returns where it stopped writing. */
    int renderSoundingVoice (PlayView& v, int from, int to) noexcept;
    void publishPlayOutputs (PlayView& v) noexcept;

    /** Longest output run: the scope takes each run from a buffer of this size. */
    static constexpr int scopeChunk = 256;

    OutputView beginOutputView (juce::AudioBuffer<float>& view, double startBeats, double bps) noexcept;
    /** Kick and click triggers at sample, exactly as at every sample. */
    void startOutputRun (OutputView& o, int sample) noexcept;
    /** The next sample at which a kick interval or a beat begins, within one scope chunk. */
    int outputRunEnd (const OutputView& o, int sample) const noexcept;
    void renderOutputRun (OutputView& o, int from, int to) noexcept;
    /** A run whose gains still glide: every sample on its own. scopeValues[0] belongs to from. */
    void mixGlidingRun (OutputView& o, int from, int to, float* scopeValues) noexcept;
    /** A run with settled gains, stage by stage over the whole run. */
    void mixSettledRun (OutputView& o, int from, int to, float* scopeValues) noexcept;
    /** The sounding click's values from from until it ends or to; returns where it stopped. */
    int renderClick (const OutputView& o, int from, int to, float* clicks) noexcept;
    /** Adds the sounding kick at its settled gain to the voice over [from, to). */
    void mixKick (const OutputView& o, int from, int to) noexcept;
    /** Kick, gains, the click's value and master for one sample; returns the scope sum of its channels. */
    float mixOutputSample (OutputView& o, int i, float click) noexcept;

    /** Tempo that the bank uses to detect loop lengths: the host's while synced. */
    double bankTempo() const noexcept;
    /** Copies the bank's paths and samples, the active sample and the kick into set's room. */
    void fillRetainedSet (RetainedSampleSet& set);
    /** Plays slot's new sample when it is the active slot, or the one the session names active
        while none is; what played before goes to previousActive. Under bankLock and engineLock. */
    void playIfActive (int slot, SamplePtr& previousActive) noexcept;
    /** Makes slot active with path's decoded sample (or its own); false when it no longer names path. */
    bool installActiveSlot (int slot, const juce::String& path, const SamplePtr& sample);
    /** The loop length of a sample at the bank's tempo, found before the locks are taken. */
    int detectedLoopBars (const Sample& sample) const noexcept;
    /** Pads the bank containers so that slot is a valid index of all three. */
    void growBankTo (int slot);
    /** Sets the mask bits of one slot from its path and sample. */
    void updateSlotMasks (int slot) noexcept;
    /** The portion stored for a slot with the given loop bars and requested portion. */
    double quantisedPortion (int loopBars, double portion, bool halfGrid) const noexcept;

    const bool isPrimary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovraAudioProcessor)
};
