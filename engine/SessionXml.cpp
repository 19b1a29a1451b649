/*
 * Turns the processor's session into a "Kovra" XML document and reads one back into the live
 * atomics, vectors and preset map. Writing is split in two steps. createStateXml copies everything
 * into a SessionState under bankLock and engineLock. writeStateXml then builds the document after
 * those locks are released, briefly taking stateLock for the global preset name and
 * localPresetsLock only to copy preset entries. readStateXml holds stateLock, bankLock and
 * engineLock for the whole read and calls its helpers in a fixed order, because later helpers read
 * values that earlier ones store. checkPresetCompatibility is a separate walk that rejects
 * documents by version or legacy markers; the read path shown does not call it.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/DocumentFile.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Written as the root's "version" attribute; checkPresetCompatibility rejects any Kovra element
// whose version is greater than this.
constexpr int documentVersion = 28;
// Kovra elements below this version, including those with no version attribute (read as -1), are
// rejected as legacy presets.
constexpr int oldestReadableVersion = 27;
// Written as the DecayLane's "resolution"; readDecayLane discards a lane stored with any other
// resolution.
constexpr int decayResolution = 64;
using kovra::grid::sliceCounts;

// setSliceMarker stores exactly neighbour + 0.0001, and in doubles that gap often comes out
// a hair below 0.0001; an edited table must not fall back to even spacing on the next read.
constexpr double minMarkerGap = 0.0001 - 1.0e-9;

// Texts returned in failed Results by checkPresetCompatibility, so a caller can show them to the
// user.
const char* const newerVersionMessage = "This preset requires a newer version of Kovra.";
const char* const legacyPresetMessage = "Legacy preset: use the archived normalizer, then load the normalized preset.";
const char* const legacyDataMessage = "This preset still contains legacy data. Use the archived normalizer first.";

//==============================================================================
void setBool (juce::XmlElement& element, const juce::Identifier& name, bool value)
{
    // Booleans are stored as 1 or 0; getBoolAttribute on the read side takes "1" as true.
    element.setAttribute (name, value ? 1 : 0);
}

void setReal (juce::XmlElement& element, const juce::Identifier& name, float value)
{
    // Widened explicitly so the double overload of setAttribute stores the value.
    element.setAttribute (name, (double) value);
}

// Any value other than 4 or 8 becomes 16, for example 12 or 0 both read as 16.
int quantizeSetting (int value) noexcept { return (value == 4 || value == 8) ? value : 16; }
// Any value other than 2 or 4 becomes 1, for example 3 reads as 1.
int loopBarsSetting (int value) noexcept { return (value == 4 || value == 2) ? value : 1; }
using kovra::grid::fileStepsPerBar;
using kovra::grid::stepsPerBar;

/** A real read from the document: a value that is not finite becomes fallback, then it is clamped. */
float clampedReal (const juce::XmlElement& element, const juce::Identifier& name, double fallback, double low, double high)
{
    // A missing attribute also yields fallback. The fallback is clamped like any other value, so
    // radius 5.0 in the range 0.04 to 0.4 gives 0.4.
    const double value = element.getDoubleAttribute (name, fallback);
    return (float) juce::jlimit (low, high, std::isfinite (value) ? value : fallback);
}

/** A cell word from the document with its repeat field limited to 5. */
int limitCellRepeat (int value) noexcept
{
    return kovra::withRepeat (value, kovra::cellRepeat (value));
}

/** Calls visit for the first limit children of element whose tag is name in any case, with their index. */
template <typename Visit>
void forChildren (const juce::XmlElement& element, juce::StringRef name, int limit, Visit&& visit)
{
    // Only matching children advance index, so other tags between them do not use up the limit.
    // Indices therefore run from 0 to limit - 1 and can index a fixed array of limit entries. With
    // 20 Step children and limit 16, the first 16 are visited.
    int index = 0;
    for (const auto* child : element.getChildIterator())
    {
        if (index >= limit)
            return;
        if (kovra::hasTagIgnoringCase (*child, name))
            visit (*child, index++);
    }
}

//==============================================================================
// Writing: each part of the document from a captured session, outside every lock the audio
// thread tries. Root attributes come first in their fixed order, then the children in theirs.

void writeRootAttributes (const SessionState& s, juce::XmlElement& root, const juce::String* globalPresetName)
{
    // A global preset name is passed only for a full document. The same flag also decides whether
    // the metronome attributes are written.
    const bool full = globalPresetName != nullptr;
    const int edited = s.editedSlot;
    const bool halfGrid = kovra::portionCodeHalfGrid (s.portionCode);

    // The edited slot's loop and portion; with no slot edited, those the portion code holds.
    auto loopBars = kovra::portionCodeLoopBars (s.portionCode);
    auto portion = kovra::portionCodeStart (s.portionCode);
    // The bounds check means an edited index past the settings vector falls back to the portion
    // code instead of indexing out of range.
    if (edited >= 0 && (size_t) edited < s.slotSettings.size())
    {
        loopBars = s.slotSettings[(size_t) edited].loopBars;
        portion = s.slotSettings[(size_t) edited].selectedPortion;
    }

    root.setAttribute ("version", documentVersion);
    setBool (root, "triplet", s.triplet);
    root.setAttribute ("pluginVersion", JucePlugin_VersionString);
    root.setAttribute ("pluginVersionCode", JucePlugin_VersionCode);
    if (full)
        root.setAttribute ("globalPresetName", *globalPresetName);
    root.setAttribute ("launchMode", s.launchMode);
    setBool (root, "sliceOrderEnabled", s.sliceOrderEnabled);
    setBool (root, "repeatEnabled", s.repeatEnabled);
    // Passed through wrapIndex with the workspace's step count (bars times stepsPerBar), the same
    // bound readRhythm applies when reading.
    root.setAttribute ("startOffset", kovra::wrapIndex (s.startOffset, s.workspaceBars * stepsPerBar (s.triplet)));
    setBool (root, "kickLocked", s.kickLocked);
    root.setAttribute ("matrixSlices", s.matrixSlices);
    root.setAttribute ("workspaceBars", s.workspaceBars);
    setReal (root, "masterVolume", s.masterVolume);
    if (full)
    {
        setBool (root, "metronomeEnabled", s.metronomeEnabled);
        setReal (root, "metronomeVolume", s.metronomeVolume);
    }
    root.setAttribute ("activeSlot", s.activeSlot);
    root.setAttribute ("editedSlot", edited);
    setBool (root, "quantizeCursor", s.quantizeCursor);
    setBool (root, "dualSlices", s.dualSlices);
    root.setAttribute ("mouseQuantize", s.mouseQuantize);
    root.setAttribute ("tempo", s.tempo);
    // "bars" and "selectedBar" carry the edited slot's loop and portion; readGrid folds them back
    // into the portion code.
    root.setAttribute ("bars", loopBars);
    root.setAttribute ("selectedBar", portion);
    // Full grid gives 16 straight or 24 triplet; half grid gives 8 straight or 12 triplet (8 * 3 /
    // 2). readGrid compares this value with fileStepsPerBar to recover halfGrid.
    root.setAttribute ("slicesPerBar", (halfGrid ? 8 : 16) * (s.triplet ? 3 : 2) / 2);
    // The attribute is left out when no sample is active.
    if (s.activeSample != nullptr)
        root.setAttribute ("sample", s.activeSample->path);
}

void writeInactiveRhythm (const InactiveRhythm& r, juce::XmlElement& root)
{
    auto* e = root.createNewChildElement ("InactiveRhythm");
    e->setAttribute ("matrix", r.matrix);
    e->setAttribute ("reference", r.reference);
    e->setAttribute ("quantize", r.quantize);
    e->setAttribute ("offset", r.offset);

    // Children are written in lane order with no index; each reader maps the nth child to entry n.
    for (const int cell : r.cells)
        e->createNewChildElement ("Step")->setAttribute ("cell", cell);
    for (const bool on : r.reverseSteps)
        setBool (*e->createNewChildElement ("ReverseStep"), "on", on);
    for (const int index : r.fileSteps)
        e->createNewChildElement ("FileStep")->setAttribute ("index", index);

    // Each Point holds one decay value and one trail coordinate pair, for lanePoints entries.
    for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
    {
        auto* point = e->createNewChildElement ("Point");
        setReal (*point, "value", r.decayPoints[k]);
        setReal (*point, "x", r.trailX[k]);
        setReal (*point, "y", r.trailY[k]);
    }
}

void writeReverseLane (const SessionState& s, juce::XmlElement& root)
{
    auto* reverse = root.createNewChildElement ("ReverseLane");
    setBool (*reverse, "enabled", s.reverseLaneEnabled);
    // One Step per reverse entry, in order; readReverseLane reads them back by position.
    for (const bool on : s.lanes.reverseSteps)
        setBool (*reverse->createNewChildElement ("Step"), "on", on);
}

void writeKickSettings (const KickSettings& k, juce::XmlElement& kick)
{
    setBool (kick, "enabled", k.enabled);
    setReal (kick, "volume", k.volume);
    setReal (kick, "in", k.in);
    setReal (kick, "out", k.out);
    setReal (kick, "pitch", k.pitch);
    kick.setAttribute ("triggerBeats", k.triggerBeats);
}

void writeDecayLane (const SessionState& s, juce::XmlElement& root)
{
    const auto& decay = s.decaySettings;
    auto* e = root.createNewChildElement ("DecayLane");
    setBool (*e, "enabled", s.decayLaneEnabled);
    // The resolution is stored so a reader can refuse a lane whose points would not line up.
    e->setAttribute ("resolution", decayResolution);
    setReal (*e, "attackMs", decay.attackMs);
    setReal (*e, "releaseMs", decay.releaseMs);
    setReal (*e, "sustain", decay.sustain);
    setReal (*e, "minMs", decay.minMs);
    setReal (*e, "maxMs", decay.maxMs);
    for (const float value : s.lanes.decayPoints)
        setReal (*e->createNewChildElement ("Point"), "value", value);
}

void writeFileSequence (const SessionState& s, juce::XmlElement& root)
{
    auto* sequence = root.createNewChildElement ("FileSequence");
    setBool (*sequence, "enabled", s.fileSequenceEnabled);
    sequence->setAttribute ("stepsPerBar", fileStepsPerBar (s.triplet));
    // Four bars of file steps. readFileSequence reads the same count, using the triplet flag the
    // document sets.
    for (int i = 0; i < 4 * fileStepsPerBar (s.triplet); ++i)
        sequence->createNewChildElement ("FileStep")->setAttribute ("index", s.lanes.fileSteps[(size_t) i]);
}

void writeRingtracer (const SessionState& s, juce::XmlElement& root)
{
    auto* ring = root.createNewChildElement ("Ringtracer");
    ring->setAttribute ("count", s.ringtracerCount);
    setReal (*ring, "radius", s.ringtracerRadius);
    setReal (*ring, "trail", s.ringtracerTrail);
    for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
    {
        auto* point = ring->createNewChildElement ("Point");
        setReal (*point, "x", s.lanes.trailX[k]);
        setReal (*point, "y", s.lanes.trailY[k]);
    }
}

void writeSlotSettings (const SessionState& s, int slot, juce::XmlElement& file)
{
    // A slot past the settings vector is written with default settings, but its loop and portion
    // come from the portion code.
    FileSettings settings;
    if ((size_t) slot < s.slotSettings.size())
        settings = s.slotSettings[(size_t) slot];
    else
    {
        settings.loopBars = kovra::portionCodeLoopBars (s.portionCode);
        settings.selectedPortion = kovra::portionCodeStart (s.portionCode);
    }

    setReal (file, "volume", settings.volume);
    file.setAttribute ("loopBars", settings.loopBars);
    file.setAttribute ("selectedPortion", settings.selectedPortion);
    setReal (file, "pitch", settings.pitch);
    // A colour of 0 is omitted. On read, getHexValue32 of the missing attribute gives 0 again, so
    // the value round-trips.
    if (settings.colour != 0)
        file.setAttribute ("colour", juce::String::toHexString (settings.colour));
}

void writeMarkersAndCells (const SessionState& s, juce::XmlElement& root)
{
    // One MatrixMarkers element is written per slice count. Only interior markers 1 to n-1 are
    // stored; readSliceMarkers rebuilds marker 0 as 0 and marker n as 1.0.
    for (const int n : sliceCounts)
    {
        auto* markers = root.createNewChildElement ("MatrixMarkers");
        markers->setAttribute ("slices", n);
        const auto& row = s.sliceMarkers[(size_t) KovraAudioProcessor::sliceCountIndex (n)];
        for (int k = 1; k < n; ++k)
            markers->setAttribute ("marker" + juce::String (k), row[(size_t) k]);
    }

    for (const int cell : s.lanes.cells)
        root.createNewChildElement ("Step")->setAttribute ("cell", cell);
}

template <typename T, size_t n>
void copyLane (std::array<T, n>& to, const std::array<std::atomic<T>, n>& from) noexcept
{
    // Each atomic is loaded separately, so the copy is made entry by entry rather than as one
    // atomic snapshot. The caller holds the locks while this runs.
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i].load();
}

} // namespace

//==============================================================================
// Reading
void KovraAudioProcessor::readInactiveRhythm (KovraAudioProcessor& p, const juce::XmlElement* e)
{
    // Resetting first means a missing element or missing attributes leave the defaults from
    // initInactiveRhythm.
    p.initInactiveRhythm();

    if (e == nullptr)
        return;

    // readRhythm stores triplet before calling here, so this is already the document's mode.
    const bool triplet = p.triplet.load();
    auto& r = p.inactiveRhythm;

    // The stored rhythm is the other mode: straight counts while triplet is live, and back.
    const int matrix = e->getIntAttribute ("matrix", r.matrix);
    // A stored count that is not valid for the other mode is ignored, and the default from
    // initInactiveRhythm stays.
    if (kovra::grid::isSliceCountOf (! triplet, matrix))
        r.matrix = matrix;

    const int reference = kovra::grid::slicesPerBar (! triplet, true);
    // With base value R, a stored R stays R and any other stored value, or none, becomes 2R.
    r.reference = e->getIntAttribute ("reference", reference) == reference ? reference : 2 * reference;
    r.quantize = quantizeSetting (e->getIntAttribute ("quantize", 16));
    // The upper bound depends on the live mode: 63 while triplet, 95 otherwise.
    r.offset = juce::jlimit (0, triplet ? 63 : 95, e->getIntAttribute ("offset", 0));

    // Children beyond each lane's size are ignored. Entries without a child keep the defaults from
    // initInactiveRhythm.
    forChildren (*e, "Step", kovra::laneSteps, [&] (const juce::XmlElement& c, int i)
                 { r.cells[(size_t) i] = limitCellRepeat (c.getIntAttribute ("cell", 0)); });
    forChildren (*e, "ReverseStep", kovra::laneSteps, [&] (const juce::XmlElement& c, int i)
                 { r.reverseSteps[(size_t) i] = c.getBoolAttribute ("on", false); });
    forChildren (*e, "FileStep", kovra::laneFileSteps, [&] (const juce::XmlElement& c, int i)
                 { r.fileSteps[(size_t) i] = juce::jlimit (0, 15, c.getIntAttribute ("index", 0)); });
    forChildren (*e, "Point", kovra::lanePoints, [&] (const juce::XmlElement& c, int i)
                 {
                     // Missing or non-finite values fall back to 0.5 for decay and 0 for trail,
                     // then are clamped.
                     r.decayPoints[(size_t) i] = clampedReal (c, "value", 0.5, 0.0, 1.0);
                     r.trailX[(size_t) i] = clampedReal (c, "x", 0.0, -1.0, 1.0);
                     r.trailY[(size_t) i] = clampedReal (c, "y", 0.0, -1.0, 1.0);
                 });
}

namespace
{
void readReverseLane (KovraAudioProcessor& p, const juce::XmlElement* e)
{
    // Reset before checking the element, so a document without a ReverseLane leaves every step off
    // and the lane enabled.
    for (auto& step : p.reverseSteps)
        step.store (false);
    p.reverseLaneEnabled.store (true);

    if (e == nullptr)
        return;

    p.reverseLaneEnabled.store (e->getBoolAttribute ("enabled", true));
    forChildren (*e, "Step", kovra::laneSteps, [&] (const juce::XmlElement& c, int i)
                 { p.reverseSteps[(size_t) i].store (c.getBoolAttribute ("on", false)); });
}

void readDecayLane (KovraAudioProcessor& p, const juce::XmlElement* e)
{
    // Points are reset to 0.5 up front. If the lane below is rejected, these neutral values
    // remain; readLaneSwitches has already reset the settings and the enabled flag.
    for (auto& point : p.decayPoints)
        point.store (0.5f);

    if (e == nullptr)
        return;

    p.decayLaneEnabled.store (e->getBoolAttribute ("enabled", true));
    // The values go to setDecaySettings exactly as read; any range checking is left to that
    // method.
    p.setDecaySettings ({ (float) e->getDoubleAttribute ("attackMs", 0.0), (float) e->getDoubleAttribute ("releaseMs", 3.0),
                          (float) e->getDoubleAttribute ("sustain", 0.0), (float) e->getDoubleAttribute ("minMs", 40.0),
                          (float) e->getDoubleAttribute ("maxMs", 500.0) });

    int points = 0;
    // Every Point child is counted, with no limit, so the comparison below sees surplus points
    // too.
    forChildren (*e, "Point", std::numeric_limits<int>::max(), [&] (const juce::XmlElement&, int) { ++points; });

    // A lane of another resolution cannot be mapped point for point, so it is dropped whole.
    if (e->getIntAttribute ("resolution", -1) != decayResolution || points != kovra::lanePoints)
        return;

    forChildren (*e, "Point", kovra::lanePoints, [&] (const juce::XmlElement& c, int i)
                 { p.setDecayPoint (i, (float) c.getDoubleAttribute ("value", 0.5)); });
}

void readRingtracer (KovraAudioProcessor& p, const juce::XmlElement* e)
{
    // There is no reset here: readTrajectory stores the defaults before calling, so a missing
    // element keeps them.
    if (e == nullptr)
        return;

    p.ringtracerCount.store (juce::jlimit (2, 16, e->getIntAttribute ("count", 8)));
    p.ringtracerRadius.store (clampedReal (*e, "radius", 0.18, 0.04, 0.4));
    p.ringtracerTrail.store (clampedReal (*e, "trail", 0.65, 0.1, 2.0));
    forChildren (*e, "Point", kovra::lanePoints, [&] (const juce::XmlElement& c, int i)
                 {
                     p.trailX[(size_t) i].store (clampedReal (c, "x", 0.0, -1.0, 1.0));
                     p.trailY[(size_t) i].store (clampedReal (c, "y", 0.0, -1.0, 1.0));
                 });
}

void readFileSequence (KovraAudioProcessor& p, const juce::XmlElement* e)
{
    // Steps are zeroed first, so steps past the document's FileStep children, or all of them if
    // the element is missing, read as index 0.
    for (auto& step : p.fileSteps)
        step.store (0);

    if (e == nullptr)
        return;

    p.fileSequenceEnabled.store (e->getBoolAttribute ("enabled", false));

    // Stored directly: setFileStep would overwrite the trajectory points just read.
    forChildren (*e, "FileStep", 4 * fileStepsPerBar (p.triplet.load()), [&] (const juce::XmlElement& c, int i)
                 { p.fileSteps[(size_t) i].store (juce::jlimit (0, 15, c.getIntAttribute ("index", 0))); });
}

void readCells (KovraAudioProcessor& p, const juce::XmlElement& root)
{
    // Each step gets a default cell before the Step children are read. Step j takes slice j, or j
    // / 2 on a half grid, modulo the slice count and capped at 63. With half grid and 16 slices,
    // step 5 gets 2 and step 40 gets 4.
    const bool halfGrid = kovra::portionCodeHalfGrid (p.portionCode.load());
    // jmax keeps the modulo below from dividing by zero if matrixSlices is 0.
    const int slices = juce::jmax (1, p.matrixSlices.load());

    for (int j = 0; j < kovra::laneSteps; ++j)
        p.cells[(size_t) j].store (kovra::encodeCell (juce::jmin ((halfGrid ? j / 2 : j) % slices, 63), halfGrid ? 3 : 2));

    forChildren (root, "Step", kovra::laneSteps, [&] (const juce::XmlElement& c, int i)
                 {
                     // A Step without a cell attribute reads as 32. The word is clamped to
                     // 0..maxCellWord before its repeat field is limited.
                     const int value = juce::jlimit (0, kovra::maxCellWord, c.getIntAttribute ("cell", 32));
                     p.cells[(size_t) i].store (limitCellRepeat (value));
                 });
}

void readSliceMarkers (KovraAudioProcessor& p, const juce::XmlElement& root)
{
    for (const int n : sliceCounts)
    {
        const juce::XmlElement* source = nullptr;
        // The loop does not stop at the first match, so when several elements share a slice count
        // the last one wins.
        for (const auto* child : root.getChildIterator())
            if (kovra::hasTagIgnoringCase (*child, "MatrixMarkers") && child->getIntAttribute ("slices", 0) == n)
                source = child;

        // Value-initialised, so t[0] is 0; t[n] is set to 1.0, framing the interior markers.
        std::array<double, kovra::markerEntries> t {};
        t[(size_t) n] = 1.0;
        for (int k = 1; k < n; ++k)
        {
            const auto name = "marker" + juce::String (k);
            // A missing table or attribute gives even spacing: for n = 4, 0.25, 0.5 and 0.75. Text
            // that is not a number parses as 0.
            t[(size_t) k] = (source != nullptr && source->hasAttribute (name))
                                ? source->getStringAttribute (name).getDoubleValue()
                                : (double) k / n;
        }

        bool usable = true;
        // Every gap, including the last one up to 1.0, must be at least minMarkerGap. Markers 0.3
        // then 0.2 for n = 3 fail, and so does a first marker of 0.
        for (int k = 1; k <= n && usable; ++k)
            usable = std::isfinite (t[(size_t) k]) && t[(size_t) k] - t[(size_t) k - 1] >= minMarkerGap;

        auto& row = p.sliceMarkers[(size_t) KovraAudioProcessor::sliceCountIndex (n)];
        // An unusable table is replaced whole by even spacing, never partly kept.
        for (int k = 0; k <= n; ++k)
            row[(size_t) k].store (usable ? t[(size_t) k] : (double) k / n);
    }
}

} // namespace

void KovraAudioProcessor::writeLocalPresets (KovraAudioProcessor& p, juce::XmlElement& root)
{
    // A store may wait for this lock holding the audio thread's locks, so under it the entries
    // are only copied, their documents by reference; they are written out after it.
    std::vector<std::pair<int, LocalPreset>> entries;
    // Reserved before the lock, so assigning up to numLocalPresets entries under it does not have
    // to grow the vector.
    entries.reserve (numLocalPresets);
    int selected = -1, viewBank = 0;
    {
        const juce::ScopedLock presets (p.localPresetsLock);
        entries.assign (p.localPresets.begin(), p.localPresets.end());
        selected = p.activeLocalPreset.load();
        viewBank = p.viewBank.load();
    }

    auto* e = root.createNewChildElement ("LocalPresets");
    e->setAttribute ("selected", selected);
    e->setAttribute ("viewBank", viewBank);

    for (const auto& [index, preset] : entries)
    {
        auto* slot = e->createNewChildElement ("Slot");
        slot->setAttribute ("index", index);
        // Empty names and colours are left out; readLocalPresets reads a missing attribute back as
        // empty text.
        if (preset.name.isNotEmpty())
            slot->setAttribute ("name", preset.name);
        if (preset.colour.isNotEmpty())
            slot->setAttribute ("colour", preset.colour);
        // The stored document is deep-copied into the slot, so the shared original is never given
        // to the new tree.
        if (preset.state != nullptr)
            slot->addChildElement (new juce::XmlElement (*preset.state));
    }
}

/** Replaces the preset map from the document; the caller holds the reader's locks. */
void KovraAudioProcessor::readLocalPresets (KovraAudioProcessor& p, const juce::XmlElement& root)
{
    // The lock is held for the whole replacement, including the instance rebuild at the end.
    const juce::ScopedLock presets (p.localPresetsLock);
    p.localPresets.clear();
    p.activeLocalPreset.store (-1);
    p.viewBank.store (0);

    // Only the first LocalPresets child is read. Without one, the map stays empty with nothing
    // selected and bank 0.
    const auto* e = kovra::firstChildIgnoringCase (root, "LocalPresets");

    if (e != nullptr)
    {
        for (const auto* slot : e->getChildIterator())
        {
            if (! kovra::hasTagIgnoringCase (*slot, "Slot"))
                continue;

            const int index = slot->getIntAttribute ("index", -1);
            // Out-of-range indices are skipped. A later Slot with the same index replaces an
            // earlier one through insert_or_assign.
            if (index < 0 || index >= KovraAudioProcessor::numLocalPresets)
                continue;

            LocalPreset preset;
            preset.name = slot->getStringAttribute ("name");
            preset.colour = slot->getStringAttribute ("colour");

            if (const auto* state = kovra::firstChildIgnoringCase (*slot, "Kovra"))
            {
                auto document = std::make_unique<juce::XmlElement> (*state);
                // The next sibling is taken before removal, because removeChildElement with true
                // deletes the child. Stripping nested LocalPresets keeps a stored preset from
                // carrying presets of its own.
                for (auto* child = document->getFirstChildElement(); child != nullptr;)
                {
                    auto* next = child->getNextElement();
                    if (kovra::hasTagIgnoringCase (*child, "LocalPresets"))
                        document->removeChildElement (child, true);
                    child = next;
                }
                preset.state = std::move (document);
            }

            // A slot with no document, no name and no colour is not stored.
            if (preset.state == nullptr && preset.name.isEmpty() && preset.colour.isEmpty())
                continue;

            p.localPresets.insert_or_assign (index, std::move (preset));
        }

        const int selected = e->getIntAttribute ("selected", -1);
        const auto found = p.localPresets.find (selected);
        // The selection is kept only if that entry exists and has a document; otherwise it stays
        // -1.
        if (found != p.localPresets.end() && found->second.state != nullptr)
            p.activeLocalPreset.store (selected);

        // Without a viewBank attribute, the bank comes from the selection: selected 37 gives 37 /
        // 16 = 2. The result is then limited to 0..7.
        const int bank = e->getIntAttribute ("viewBank", selected >= 0 ? selected / 16 : 0);
        p.viewBank.store (juce::jlimit (0, 7, bank));
    }

    p.retainSampleSet();
    // Every instance is cleared, so afterwards only entries with a document have one.
    for (auto& instance : p.localPresetInstances)
        instance.reset();

    // In index order, so each instance shares the files that the ones before it decoded.
    for (const auto& entry : p.localPresets)
        if (entry.second.state != nullptr)
            p.buildLocalPresetInstance (entry.first);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KovraAudioProcessor::createStateXml (bool full)
{
    // Constructed before the locks, so the room it reserves is allocated outside them.
    SessionState session;
    {
        // Bank before engine, the same order readStateXml uses after it takes stateLock.
        const juce::ScopedLock bank (bankLock);
        const juce::ScopedLock engine (engineLock);
        captureSession (session);
    }
    // The document is built only after both locks are released.
    return writeStateXml (session, full);
}

void KovraAudioProcessor::captureSession (SessionState& s) const
{
    s.tempo = tempo.load();
    s.triplet = triplet.load();
    s.launchMode = launchMode.load();
    s.workspaceBars = workspaceBars.load();
    s.startOffset = startOffset.load();
    s.matrixSlices = matrixSlices.load();
    s.mouseQuantize = mouseQuantize.load();
    s.portionCode = portionCode.load();
    s.masterVolume = masterVolume.load();
    s.metronomeEnabled = metronomeEnabled.load();
    s.metronomeVolume = metronomeVolume.load();
    s.kickLocked = kickLocked.load();
    s.sliceOrderEnabled = sliceOrderEnabled.load();
    s.repeatEnabled = repeatEnabled.load();
    s.reverseLaneEnabled = reverseLaneEnabled.load();
    s.decayLaneEnabled = decayLaneEnabled.load();
    s.dualSlices = dualSlices.load();
    s.quantizeCursor = quantizeCursor.load();
    s.fileSequenceEnabled = fileSequenceEnabled.load();
    s.ringtracerCount = ringtracerCount.load();
    s.ringtracerRadius = ringtracerRadius.load();
    s.ringtracerTrail = ringtracerTrail.load();
    // While the active loop's file is missing no slot is active, yet the session still names
    // one: the document keeps it, so that a reader activates it once the file is back.
    const int active = activeSlot.load();
    // Falls back to the named slot only while no slot is active.
    s.activeSlot = active >= 0 ? active : namedActiveSlot.load();
    s.editedSlot = editedSlot.load();

    // Each lane is copied entry by entry from its atomics into plain arrays.
    copyLane (s.lanes.cells, cells);
    copyLane (s.lanes.reverseSteps, reverseSteps);
    copyLane (s.lanes.fileSteps, fileSteps);
    copyLane (s.lanes.decayPoints, decayPoints);
    copyLane (s.lanes.trailX, trailX);
    copyLane (s.lanes.trailY, trailY);
    for (size_t t = 0; t < sliceMarkers.size(); ++t)
        copyLane (s.sliceMarkers[t], sliceMarkers[t]);
    s.decaySettings = decaySettings;
    s.inactiveRhythm = inactiveRhythm;

    kovra::assignWithinCapacity (s.samplePaths, samplePaths);
    kovra::assignWithinCapacity (s.samples, samples);
    kovra::assignWithinCapacity (s.slotSettings, slotSettings);
    s.activeSample = activeSample;
    s.kick = kick;
    s.kickPath = kickPath;
    s.kickSettings = kickSettings;
}

std::unique_ptr<juce::XmlElement> KovraAudioProcessor::writeStateXml (const SessionState& s, bool full)
{
    auto root = std::make_unique<juce::XmlElement> ("Kovra");

    juce::String globalName;
    if (full)
    {
        const juce::ScopedLock state (stateLock);
        globalName = globalPresetName;
    }
    // The name pointer is non-null only for full documents, which also switches on the metronome
    // attributes.
    writeRootAttributes (s, *root, full ? &globalName : nullptr);

    if (full)
        writeFileAliases (*root);

    writeInactiveRhythm (s.inactiveRhythm, *root);
    writeReverseLane (s, *root);

    auto* kickElement = root->createNewChildElement ("Kick");
    kickElement->setAttribute ("path", s.kickPath);
    // The kick may be null here; its metadata is written from whatever pointer the capture holds.
    writeFileMetadata (*kickElement, s.kick);
    writeKickSettings (s.kickSettings, *kickElement);

    writeDecayLane (s, *root);
    writeFileSequence (s, *root);
    writeRingtracer (s, *root);

    for (int i = 0; i < (int) s.samplePaths.size(); ++i)
    {
        auto* file = root->createNewChildElement ("File");
        file->setAttribute ("path", s.samplePaths[(size_t) i]);
        // A path with no matching entry in samples is written with a null sample.
        writeFileMetadata (*file, (size_t) i < s.samples.size() ? s.samples[(size_t) i] : nullptr);
        writeSlotSettings (s, i, *file);
    }

    // Markers and cells come after the File children, keeping the child order fixed.
    writeMarkersAndCells (s, *root);

    if (full)
        writeLocalPresets (*this, *root);

    return root;
}

//==============================================================================
void KovraAudioProcessor::readStateXml (const juce::XmlElement& xml, bool full, const HistorySnapshot* restoreFrom)
{
    // All three locks are held for the whole read, in the order state, bank, engine.
    const juce::ScopedLock state (stateLock);
    const juce::ScopedLock bank (bankLock);
    const juce::ScopedLock engine (engineLock);
    switchFromPreset = false;

    readFileMetadata (xml);

    // Recorded before anything is read; it is restored below unless this is a full load, which
    // always stops playback.
    const bool wasRunning = playing.load();
    // A plain read is neither a full load nor an undo or redo restore. It keeps the live launch
    // mode and kick lock, and keeps the kick too while that lock is on.
    const bool plain = ! full && restoreFrom == nullptr;
    readPlayModes (xml, full, plain);

    if (! (plain && kickLocked.load()))
        readKick (xml, restoreFrom);

    // Taken by value before readFileList clears samplePaths and samples, so decodeFiles can still
    // reuse what was loaded. An undo or redo restore reuses the snapshot's samples instead.
    const auto candidatePaths = restoreFrom != nullptr ? restoreFrom->samplePaths : samplePaths;
    const auto candidateSamples = restoreFrom != nullptr ? restoreFrom->samples : samples;

    // The order matters. readRhythm stores triplet, which later helpers read. readGrid sets
    // matrixSlices and the portion code used by readFileList and readCells. decodeFiles must fill
    // samples before readSlotChoice activates a slot.
    readRhythm (xml);
    readLaneSwitches (xml);
    readPlaySettings (xml);
    const bool halfGrid = readGrid (xml);
    readFileList (xml, halfGrid);
    decodeFiles (candidatePaths, candidateSamples);
    readTrajectory (xml);
    readCells (*this, xml);
    readSlotChoice (xml);
    readSliceMarkers (*this, xml);

    playing.store (full ? false : wasRunning);

    if (full)
    {
        readFileAliases (xml);
        globalPresetName = xml.getStringAttribute ("globalPresetName");
        readLocalPresets (*this, xml);
    }

    // Clearing the cache here keeps decoded samples from being held past this read. laneGeneration
    // is bumped once, after every value is stored.
    retainSampleSet();
    decodedForRead.clear();
    laneGeneration.fetch_add (1);
}

void KovraAudioProcessor::readPlayModes (const juce::XmlElement& xml, bool full, bool plain)
{
    if (full)
    {
        // The metronome is read only for full documents; other reads keep the live settings.
        metronomeEnabled.store (xml.getBoolAttribute ("metronomeEnabled", false));
        setMetronomeVolume ((float) xml.getDoubleAttribute ("metronomeVolume", 1.0));
    }
    pendingLocalPreset.store (-1);
    switchScheduled = false;

    if (! plain)
    {
        // Launch mode is clamped to 0..2, and a missing attribute gives 1.
        launchMode.store (juce::jlimit (0, 2, xml.getIntAttribute ("launchMode", 1)));
        kickLocked.store (xml.getBoolAttribute ("kickLocked", false));
    }
}

void KovraAudioProcessor::readKick (const juce::XmlElement& xml, const HistorySnapshot* restoreFrom)
{
    // The live kick is known by the session's own path; a snapshot's only by its file's.
    const SamplePtr candidate = restoreFrom != nullptr ? restoreFrom->kick : kick;
    // The snapshot's kick is matched by its own file path, the live kick by the session's
    // kickPath.
    const juce::String candidatePath = restoreFrom != nullptr ? (candidate != nullptr ? candidate->path : juce::String())
                                                              : kickPath;
    // Cleared first, so a document without a Kick element leaves no kick and default settings.
    kick.reset();
    kickPath.clear();
    kickSettings = KickSettings {};

    if (const auto* k = kovra::firstChildIgnoringCase (xml, "Kick"))
    {
        kickPath = k->getStringAttribute ("path");
        if (kickPath.isNotEmpty())
        {
            const auto file = kovra::documentFile (kickPath);
            // The candidate is reused if any of three spellings matches: the known path, the
            // candidate's own path, or the resolved full path.
            const bool reusable = candidate != nullptr
                                  && (candidatePath == kickPath || candidate->path == kickPath || candidate->path == file.getFullPathName());
            kick = sampleForRead (file, reusable ? candidate : nullptr);

            // Stored as loadKick stores it, so it names the file however the document spelled it.
            if (kick != nullptr)
                kickPath = file.getFullPathName();
        }

        // Settings are passed to setKickSettings exactly as read; a missing attribute takes the
        // default shown.
        KickSettings settings;
        settings.enabled = k->getBoolAttribute ("enabled", false);
        settings.volume = (float) k->getDoubleAttribute ("volume", 1.0);
        settings.in = (float) k->getDoubleAttribute ("in", 0.0);
        settings.out = (float) k->getDoubleAttribute ("out", 100.0);
        settings.pitch = (float) k->getDoubleAttribute ("pitch", 0.0);
        settings.triggerBeats = k->getIntAttribute ("triggerBeats", 1);
        setKickSettings (settings);
    }

    // Runs whether or not a Kick element was found.
    resetKickState();
}

void KovraAudioProcessor::readRhythm (const juce::XmlElement& xml)
{
    triplet.store (xml.getBoolAttribute ("triplet", false));
    const bool isTriplet = triplet.load();
    readInactiveRhythm (*this, kovra::firstChildIgnoringCase (xml, "InactiveRhythm"));

    // setWorkspaceBars stores the bars first, and the stored value is loaded back so the offset
    // wraps against what was actually kept.
    setWorkspaceBars (xml.getIntAttribute ("workspaceBars", 2));
    startOffset.store (kovra::wrapIndex (xml.getIntAttribute ("startOffset", 0), workspaceBars.load() * stepsPerBar (isTriplet)));

    // Any capture in progress is cancelled, and its state is reset to values meaning "none".
    captureCommand.store (kovra::capture::idle);
    captureActive.store (false);
    decayCaptureValue.store (-1.0f);
    fileCaptureIndex.store (-1);
    lanePhase.store (-1.0f);
}

void KovraAudioProcessor::readLaneSwitches (const juce::XmlElement& xml)
{
    // Defaults are applied first, so a document without a DecayLane leaves default settings and
    // the lane enabled.
    setDecaySettings (DecaySettings {});
    decayLaneEnabled.store (true);

    sliceOrderEnabled.store (xml.getBoolAttribute ("sliceOrderEnabled", true));
    repeatEnabled.store (xml.getBoolAttribute ("repeatEnabled", true));

    readReverseLane (*this, kovra::firstChildIgnoringCase (xml, "ReverseLane"));
    readDecayLane (*this, kovra::firstChildIgnoringCase (xml, "DecayLane"));
}

void KovraAudioProcessor::readPlaySettings (const juce::XmlElement& xml)
{
    setMasterVolume ((float) xml.getDoubleAttribute ("masterVolume", 1.0));

    const double newTempo = xml.getDoubleAttribute ("tempo", 120.0);
    // NaN becomes 120. Other values are clamped to 20..300, so an infinite tempo becomes 300.
    tempo.store (std::isnan (newTempo) ? 120.0 : juce::jlimit (20.0, 300.0, newTempo));
    dualSlices.store (xml.getBoolAttribute ("dualSlices", false));
    mouseQuantize.store (quantizeSetting (xml.getIntAttribute ("mouseQuantize", 16)));
    quantizeCursor.store (xml.getBoolAttribute ("quantizeCursor", false));
}

bool KovraAudioProcessor::readGrid (const juce::XmlElement& xml)
{
    const bool isTriplet = triplet.load();
    const int loopBars = loopBarsSetting (xml.getIntAttribute ("bars", 1));
    // halfGrid is true only when the stored slicesPerBar equals fileStepsPerBar for the document's
    // mode.
    const bool halfGrid = xml.getIntAttribute ("slicesPerBar", 16) == fileStepsPerBar (isTriplet);
    // Set before encoding, because the portion code is computed from the matrixSlices value that
    // setMatrixSlices leaves.
    setMatrixSlices (xml.getIntAttribute ("matrixSlices", kovra::grid::defaultSliceCount (isTriplet)));
    portionCode.store (kovra::encodePortionCode (loopBars, xml.getDoubleAttribute ("selectedBar", 0.0), halfGrid,
                                                 matrixSlices.load(), isTriplet));
    return halfGrid;
}

void KovraAudioProcessor::readFileList (const juce::XmlElement& xml, bool halfGrid)
{
    const bool isTriplet = triplet.load();
    // Every slot, mask, voice and tick value is reset, so nothing from the previous session
    // survives when the document has fewer files.
    samplePaths.clear();
    samples.clear();
    slotSettings.clear();
    loadedSlotsMask.store (0);
    usedSlotsMask.store (0);
    activeSample.reset();
    activeSlot.store (-1);
    editedSlot.store (-1);
    voiceActive = false;
    voiceCode = -1;
    captureStepTick = noTick;
    fileStepTick = noTick;

    // At most maxSlots files are read. Each one adds one path and one settings entry, including
    // entries with empty paths, so both vectors always have the same length.
    forChildren (xml, "File", maxSlots, [&] (const juce::XmlElement& f, int)
                 {
                     FileSettings settings;
                     settings.volume = clampedReal (f, "volume", 1.0, 0.0, 2.0);
                     settings.loopBars = loopBarsSetting (f.getIntAttribute ("loopBars", 1));
                     // The portion goes through the same encoding as the root's selectedBar, then
                     // its start is taken back, so it is normalised the same way.
                     settings.selectedPortion = kovra::portionCodeStart (kovra::encodePortionCode (
                         settings.loopBars, f.getDoubleAttribute ("selectedPortion", 0.0), halfGrid, matrixSlices.load(), isTriplet));
                     settings.pitch = clampedReal (f, "pitch", 0.0, -12.0, 12.0);
                     // A missing colour parses to 0, meaning the default colour.
                     settings.colour = (juce::uint32) f.getStringAttribute ("colour").getHexValue32();
                     samplePaths.push_back (f.getStringAttribute ("path"));
                     slotSettings.push_back (settings);
                 });
}

void KovraAudioProcessor::decodeFiles (const SamplePaths& candidatePaths, const std::vector<SamplePtr>& candidateSamples)
{
    samples.resize (samplePaths.size());
    for (int i = 0; i < (int) samplePaths.size(); ++i)
    {
        const auto& path = samplePaths[(size_t) i];
        // An empty path leaves the slot with no sample and with neither mask bit set.
        if (path.isEmpty())
            continue;

        // Bit i of both masks stands for slot i. The used bit is set even if decoding fails below.
        const auto bit = 1u << (juce::uint32) i;
        usedSlotsMask.fetch_or (bit);

        const auto file = kovra::documentFile (path);
        // The candidates are tried first with the path as written, then with its resolved full
        // path.
        int match = findSamplePath (candidatePaths, path);
        if (match < 0)
            match = findSamplePath (candidatePaths, file.getFullPathName());

        const auto sample = sampleForRead (file, (match >= 0 && (size_t) match < candidateSamples.size()) ? candidateSamples[(size_t) match] : nullptr);
        samples[(size_t) i] = sample;

        // A decoded slot names its file as loadSlot does, so the missing-file list, aliases and
        // duplicate checks see the same path; a missing one keeps the text to be listed and relinked.
        if (sample != nullptr)
        {
            samplePaths[(size_t) i] = file.getFullPathName();
            loadedSlotsMask.fetch_or (bit);
        }
    }
}

void KovraAudioProcessor::readTrajectory (const juce::XmlElement& xml)
{
    fileSequenceEnabled.store (false);
    for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
    {
        trailX[k].store (0.0f);
        trailY[k].store (0.0f);
    }
    clearFileTrajectory();
    ringtracerCount.store (8);
    ringtracerRadius.store (0.18f);
    ringtracerTrail.store (0.65f);
    readRingtracer (*this, kovra::firstChildIgnoringCase (xml, "Ringtracer"));
    readFileSequence (*this, kovra::firstChildIgnoringCase (xml, "FileSequence"));
}

void KovraAudioProcessor::readSlotChoice (const juce::XmlElement& xml)
{
    const int named = xml.getIntAttribute ("activeSlot", -1);
    activateSlot (named);
    namedActiveSlot.store (juce::isPositiveAndBelow (named, samplePaths.size()) ? named : -1);
    // Uses the document's editedSlot if present, otherwise the slot just activated. An
    // out-of-range value becomes 0, or -1 when there are no files: with 3 files, editedSlot 5
    // becomes 0.
    int edited = xml.hasAttribute ("editedSlot") ? xml.getIntAttribute ("editedSlot") : activeSlot.load();
    if (edited < 0 || (size_t) edited >= slotSettings.size())
        edited = samplePaths.empty() ? -1 : 0;
    editedSlot.store (edited);
}

SamplePtr KovraAudioProcessor::sampleForRead (const juce::File& file, const SamplePtr& reusable)
{
    // The cache is keyed by full path, so two slots naming one file decode it only once per read.
    const auto key = file.getFullPathName();

    if (reusable != nullptr)
    {
        // A reusable sample always wins and replaces any earlier cache entry for the same path.
        decodedForRead.insert_or_assign (key, reusable);
        return reusable;
    }

    if (const auto found = decodedForRead.find (key); found != decodedForRead.end())
        return found->second;

    auto sample = loadSampleFile (file);
    // The result is cached even when loading fails, so a missing file is attempted only once per
    // read.
    decodedForRead.emplace (key, sample);
    return sample;
}

//==============================================================================
juce::Result KovraAudioProcessor::checkPresetCompatibility (const juce::XmlElement& xml)
{
    // Held in a std::function so the lambda can call itself recursively.
    std::function<juce::Result (const juce::XmlElement&, int)> check = [&] (const juce::XmlElement& element, int depth)
    {
        if (kovra::hasTagIgnoringCase (element, "Kovra"))
        {
            // Checked on every element tagged Kovra, at any depth, so preset documents nested
            // under LocalPresets are checked too.
            const int version = element.hasAttribute ("version") ? element.getStringAttribute ("version").getIntValue() : -1;
            if (version > documentVersion)
                return juce::Result::fail (newerVersionMessage);
            if (version < oldestReadableVersion)
                return juce::Result::fail (legacyPresetMessage);
        }

        if (kovra::hasTagIgnoringCase (element, "LegacyFileSequencers") || element.hasAttribute ("legacyStateVersion")
            || element.hasAttribute ("rebuildFileTrajectory"))
            return juce::Result::fail (legacyDataMessage);

        // Nothing we write nests this deep; what lies below cannot be checked, so it is not read.
        if (depth >= kovra::maxXmlVisitDepth)
            return element.getNumChildElements() > 0 ? juce::Result::fail (legacyDataMessage) : juce::Result::ok();

        for (const auto* child : element.getChildIterator())
            if (const auto result = check (*child, depth + 1); result.failed())
                return result;

        return juce::Result::ok();
    };

    return check (xml, 0);
}
