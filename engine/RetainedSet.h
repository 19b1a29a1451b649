#pragma once

#include "engine/Grid.h"
#include "engine/RoomyCopy.h"
#include "engine/Sample.h"

#include <juce_core/juce_core.h>

/** Keeps one set of samples alive so that the audio thread never drops the last reference. */
struct RetainedSampleSet
{
    SamplePaths paths;
    std::vector<SamplePtr> samples;
    SamplePtr activeSample;
    SamplePtr kick;
    juce::String kickPath;
};

namespace kovra
{
/** The room every container of a bank reserves. A bank never holds more slots, so copying one
    bank over another, under the audio thread's locks or on that thread, only fills room. */
constexpr int bankRoom = grid::bankSlots;

/** The live bank's paths and its retained set's reserve twice that, as they always have. */
constexpr int pathRoom = 2 * bankRoom;

/** Room for the next retained set, made before the locks are taken. */
inline RetainedSampleSet roomForRetainedSet()
{
    RetainedSampleSet room;
    reserveRoom (room.paths, pathRoom);
    reserveRoom (room.samples, bankRoom);
    return room;
}

/** One edit of what the audio thread plays, in the only order that frees nothing under its
    locks: room for the next retained set is made first, then the locks are taken (the state
    lock too when asked, outermost); at the end the bank as edited is retained while they are
    still held, and the previous set leaves with the room once they are released. What else an
    edit replaces it swaps into locals declared before the edit, which are destroyed after it. */
template <typename Owner>
class ScopedBankEdit
{
public:
    enum class Locks
    {
        bankAndEngine,
        stateBankAndEngine
    };

    explicit ScopedBankEdit (Owner& o, Locks locks = Locks::bankAndEngine)
        : owner (o),
          room (roomForRetainedSet()),
          state (locks == Locks::stateBankAndEngine ? &o.stateLock : nullptr),
          bank (o.bankLock),
          engine (o.engineLock)
    {
    }

    ~ScopedBankEdit() { owner.retainSampleSet (room); }

    JUCE_DECLARE_NON_COPYABLE (ScopedBankEdit)

private:
    /** A scoped lock that may be left untaken. */
    struct OptionalLock
    {
        explicit OptionalLock (const juce::CriticalSection* l) : lock (l)
        {
            if (lock != nullptr)
                lock->enter();
        }
        ~OptionalLock()
        {
            if (lock != nullptr)
                lock->exit();
        }
        JUCE_DECLARE_NON_COPYABLE (OptionalLock)

        const juce::CriticalSection* lock;
    };

    Owner& owner;
    // Released in the reverse order: the locks first, then the room with the previous set.
    RetainedSampleSet room;
    OptionalLock state;
    const juce::ScopedLock bank;
    const juce::ScopedLock engine;
};
} // namespace kovra
