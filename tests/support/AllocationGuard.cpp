#include "tests/support/AllocationGuard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>
#include <set>
#include <sys/resource.h>
#include <ctime>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KOVRA_COUNT_THROUGH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define KOVRA_COUNT_THROUGH_SANITIZER_HOOKS 1
 #endif
#endif

#ifndef KOVRA_COUNT_THROUGH_SANITIZER_HOOKS
 #define KOVRA_COUNT_THROUGH_SANITIZER_HOOKS 0
#endif

namespace
{
struct ThreadState
{
    int depth;
    std::size_t allocations;
    std::size_t frees;
};

// Trivial and constant-initialised, so touching it from inside malloc never allocates;
// initial-exec keeps that true even if this file ends up in a shared library.
thread_local ThreadState threadState __attribute__ ((tls_model ("initial-exec"))) {};

// The locked-heap watch: which mutexes it watches, how many of them this thread holds, and
// the heap calls seen under them.
constexpr int maxWatchedLocks = 4;
constexpr int keptStacks = 4;
constexpr int stackDepth = 28;

struct LockWatchState
{
    std::array<std::atomic<const void*>, maxWatchedLocks> watched {};
    std::atomic<std::size_t> heapCalls { 0 };
    std::array<std::array<void*, stackDepth>, keptStacks> stacks {};
    std::array<int, keptStacks> depths {};
};

LockWatchState lockWatch;

// What tells a silenced block that is our fault from one the machine's load caused. Each hold
// of a watched lock by a thread other than the audio thread is measured on the holder itself:
// its wall time, the CPU time the holder spent in it (CLOCK_THREAD_CPUTIME_ID) and the context
// switches it went through (getrusage RUSAGE_THREAD: a voluntary one is a wait of its own, a
// sleep, a file read, another lock; an involuntary one is the scheduler taking the processor
// away). A try that fails inside an audio block marks the hold it met with that block's serial.
// A block noted silenced is put down to the hold that its failed tries met:
//  - our code, when the holder spent a millisecond of CPU in the hold (every copy made under
//    these locks takes a few microseconds; a decode or a document build takes milliseconds), or
//    waited of its own accord; but only as a suspicion, which a second run must confirm: a
//    virtual machine whose host takes a processor away without the guest knowing runs the
//    holder's CPU clock on meanwhile. Measured here under load, holds whose median is 2 us of
//    CPU (a copy of 400 pointers) to 12 us (a tempo commit) each showed over 1 ms now and then,
//    the copy 2.4 ms once in 15,000. The same work from the same place again is ours; one
//    stretched hold is the machine's;
//  - the machine's load, when the holder did little work, never waited, and was switched out
//    involuntarily or spent longer off the processor than on it; or when the holder ran
//    through but the audio thread itself was switched out involuntarily during the block; or
//    when a short hold ran through but outran a block's wait on a busy processor (a shared
//    core, a cold cache: the lock-hold benchmark is where the length of a copy is watched).
// The interposed functions only read clocks and counters and write fixed arrays; the stack of a
// met hold is taken after its lock is released.
constexpr int keptHolds = 4096; // a free-running audio thread meets thousands of holds
constexpr int keptSilencedBlocks = 1024;
constexpr juce::int64 workedNanoseconds = 1000000;
constexpr int placeFrames = 8;

struct HoldRecord
{
    int lock;
    std::uint64_t firstBlock, lastBlock;
    juce::int64 wallNs, cpuNs;
    long voluntary, involuntary;
    int depth;
    std::array<void*, stackDepth> stack;
};

struct SilencedBlock
{
    std::uint64_t serial;
    bool audioThreadPreempted;
};

struct HoldWatchState
{
    std::atomic<std::uint32_t> generation { 0 };
    std::atomic<std::uint64_t> blockSerial { 0 };
    std::array<std::atomic<std::uint64_t>, maxWatchedLocks> firstMissedBlock {}, lastMissedBlock {};
    std::atomic<int> holdsSeen { 0 };
    std::array<HoldRecord, keptHolds> holds {};
    std::atomic<int> silencedSeen { 0 };
    std::array<SilencedBlock, keptSilencedBlocks> silenced {};
};

HoldWatchState holdWatch;

struct Switches
{
    long voluntary, involuntary;
};

Switches switchesOfThisThread() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return { usage.ru_nvcsw, usage.ru_nivcsw };
}

struct ThreadLockState
{
    int held;
    bool capturing;
    // The audio block this thread is rendering (0 outside one), and the last one it rendered.
    std::uint64_t block, lastBlock;
    bool lastBlockPreempted;
    // Per watched lock: this thread's nesting, and where its outermost hold began.
    std::uint32_t generation;
    std::array<int, maxWatchedLocks> depth;
    std::array<juce::int64, maxWatchedLocks> wallSince, cpuSince;
    std::array<Switches, maxWatchedLocks> switchesSince;
};

thread_local ThreadLockState threadLocks __attribute__ ((tls_model ("initial-exec"))) {};

void noteHeapCallUnderLock() noexcept
{
    if (threadLocks.held <= 0 || threadLocks.capturing)
        return;

    const auto n = lockWatch.heapCalls.fetch_add (1);

    if (n < (std::size_t) keptStacks)
    {
        // backtrace allocates the first time a thread calls it; the flag keeps that out.
        threadLocks.capturing = true;
        lockWatch.depths[n] = backtrace (lockWatch.stacks[n].data(), stackDepth);
        threadLocks.capturing = false;
    }
}

inline void noteAllocation() noexcept
{
    if (threadState.depth > 0)
        ++threadState.allocations;

    noteHeapCallUnderLock();
}

inline void noteFree() noexcept
{
    if (threadState.depth > 0)
        ++threadState.frees;

    noteHeapCallUnderLock();
}
} // namespace

#if KOVRA_COUNT_THROUGH_SANITIZER_HOOKS

// The sanitizer owns malloc and operator new; replacing either would bypass its checks.
// Its allocator reports every allocation kind (malloc, new, memalign, realloc's move)
// through these hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onSanitizerFree (const volatile void*) { noteFree(); }

void installHooksOnce() noexcept
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree) != 0;
    (void) installed;
}
} // namespace

#else

// Linking this file into an executable replaces the C allocator for the whole process,
// shared libraries included (JUCE containers use malloc, realloc and free directly).
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void __libc_free (void*) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// A realloc of an existing block may move it, so it counts as both an allocation and a free.
void* realloc (void* block, std::size_t size) noexcept
{
    if (block != nullptr)
        noteFree();

    noteAllocation();
    return __libc_realloc (block, size);
}

void free (void* block) noexcept
{
    if (block != nullptr)
        noteFree();

    __libc_free (block);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        errno = EINVAL;
        return nullptr;
    }

    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();
    void* block = __libc_memalign (alignment, size);

    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}
} // extern "C"

// operator new and delete go through the malloc above, so each is counted exactly once
// no matter how the C++ runtime implements its own versions.
namespace
{
void* allocateOrNull (std::size_t size) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    void* block = nullptr;
    return posix_memalign (&block, align, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

template <typename Allocate>
void* allocateOrThrow (Allocate&& allocate)
{
    for (;;)
    {
        if (auto* block = allocate())
            return block;

        if (auto* handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

template <typename Allocate>
void* allocateNoThrow (Allocate&& allocate) noexcept
{
    try
    {
        return allocateOrThrow (allocate);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow ([size] { return allocateOrNull (size); }); }
void* operator new[] (std::size_t size) { return allocateOrThrow ([size] { return allocateOrNull (size); }); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow ([size] { return allocateOrNull (size); }); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow ([size] { return allocateOrNull (size); }); }

void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow ([=] { return allocateAlignedOrNull (size, a); }); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow ([=] { return allocateAlignedOrNull (size, a); }); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateNoThrow ([=] { return allocateAlignedOrNull (size, a); }); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateNoThrow ([=] { return allocateAlignedOrNull (size, a); }); }

void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }

// juce::CriticalSection holds its pthread mutex as its only member, so a watched lock's
// address is its mutex's. Every lock and unlock of the process passes through here.
namespace
{
int watchedIndex (const void* mutex) noexcept
{
    for (size_t i = 0; i < lockWatch.watched.size(); ++i)
        if (lockWatch.watched[i].load (std::memory_order_relaxed) == mutex)
            return (int) i;

    return -1;
}

ThreadLockState& currentThreadLocks() noexcept
{
    auto& t = threadLocks;
    const auto generation = holdWatch.generation.load (std::memory_order_relaxed);

    // A watch's counts start at its construction, whatever an earlier watch left behind.
    if (t.generation != generation)
    {
        t.generation = generation;
        t.depth = {};
    }

    return t;
}

juce::int64 nanosecondsOf (clockid_t clock) noexcept
{
    timespec t {};
    clock_gettime (clock, &t);
    return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
}

void noteAcquired (int lock) noexcept
{
    auto& t = currentThreadLocks();
    ++t.held;
    const auto i = (size_t) lock;

    if (t.depth[i]++ > 0 || t.block != 0)
        return;

    // Misses noted after the last holder's release belong to no hold.
    holdWatch.firstMissedBlock[i].store (0);
    holdWatch.lastMissedBlock[i].store (0);
    // The wall clock first here and last at the release: the hold's wall time spans the
    // others' reads, and any switch while they are read.
    t.wallSince[i] = nanosecondsOf (CLOCK_MONOTONIC);
    t.switchesSince[i] = switchesOfThisThread();
    t.cpuSince[i] = nanosecondsOf (CLOCK_THREAD_CPUTIME_ID);
}

void noteMissed (int lock) noexcept
{
    const auto block = threadLocks.block;

    if (block == 0)
        return;

    std::uint64_t none = 0;
    holdWatch.firstMissedBlock[(size_t) lock].compare_exchange_strong (none, block);
    holdWatch.lastMissedBlock[(size_t) lock].store (block);
}

/** Ends the calling thread's hold of a watched lock: returns the finished outermost hold when
    an audio block met it, with lastBlock 0 otherwise. Runs while the lock is still held. */
HoldRecord noteReleasing (int lock) noexcept
{
    auto& t = currentThreadLocks();
    --t.held;
    const auto i = (size_t) lock;
    HoldRecord hold {};

    if (t.depth[i] <= 0 || --t.depth[i] > 0 || t.block != 0)
        return hold;

    hold.lastBlock = holdWatch.lastMissedBlock[i].exchange (0);
    hold.firstBlock = holdWatch.firstMissedBlock[i].exchange (0);

    if (hold.lastBlock == 0)
        return hold;

    hold.lock = lock;
    hold.cpuNs = nanosecondsOf (CLOCK_THREAD_CPUTIME_ID) - t.cpuSince[i];
    const auto now = switchesOfThisThread();
    hold.voluntary = now.voluntary - t.switchesSince[i].voluntary;
    hold.involuntary = now.involuntary - t.switchesSince[i].involuntary;
    hold.wallNs = nanosecondsOf (CLOCK_MONOTONIC) - t.wallSince[i];
    return hold;
}

/** Keeps a met hold with the holder's stack; called after the lock is released. */
void keepHold (HoldRecord hold) noexcept
{
    const int n = holdWatch.holdsSeen.fetch_add (1);

    if (n >= keptHolds)
        return;

    // backtrace allocates the first time a thread calls it; the flag keeps that out.
    threadLocks.capturing = true;
    hold.depth = backtrace (hold.stack.data(), stackDepth);
    threadLocks.capturing = false;
    holdWatch.holds[(size_t) n] = hold;
}

template <typename Function>
Function realFunction (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    const int result = real (mutex);
    if (const int lock = watchedIndex (mutex); result == 0 && lock >= 0)
        noteAcquired (lock);
    return result;
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    const int result = real (mutex);
    if (const int lock = watchedIndex (mutex); lock >= 0)
    {
        if (result == 0)
            noteAcquired (lock);
        else
            noteMissed (lock);
    }
    return result;
}

int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_unlock");
    const int lock = watchedIndex (mutex);

    if (lock < 0)
        return real (mutex);

    const auto hold = noteReleasing (lock);
    const int result = real (mutex);

    if (hold.lastBlock != 0)
        keepHold (hold);

    return result;
}
} // extern "C"

#endif

namespace kovra::test
{
std::ostream& operator<< (std::ostream& out, const AllocationCounts& counts)
{
    return out << counts.allocations << " allocation(s), " << counts.frees << " free(s)";
}

AllocationGuard::AllocationGuard() noexcept
{
   #if KOVRA_COUNT_THROUGH_SANITIZER_HOOKS
    installHooksOnce();
   #endif
    atStart = threadTotals();
    ++threadState.depth;
}

AllocationGuard::~AllocationGuard()
{
    --threadState.depth;
}

AllocationCounts AllocationGuard::counts() const noexcept
{
    const auto now = threadTotals();
    return { now.allocations - atStart.allocations, now.frees - atStart.frees };
}

AllocationCounts AllocationGuard::threadTotals() noexcept
{
    return { threadState.allocations, threadState.frees };
}

LockedHeapWatch::LockedHeapWatch (std::initializer_list<const juce::CriticalSection*> locks)
{
    void* warm[2];
    backtrace (warm, 2);
    lockWatch.heapCalls = 0;
    lockWatch.depths = {};
    holdWatch.generation.fetch_add (1);
    holdWatch.holdsSeen = 0;
    holdWatch.silencedSeen = 0;
    size_t i = 0;

    for (const auto* lock : locks)
        if (i < lockWatch.watched.size())
            lockWatch.watched[i++].store (lock);
}

LockedHeapWatch::~LockedHeapWatch()
{
    for (auto& w : lockWatch.watched)
        w.store (nullptr);
}

bool LockedHeapWatch::isAvailable() noexcept
{
    return ! KOVRA_COUNT_THROUGH_SANITIZER_HOOKS;
}

std::size_t LockedHeapWatch::heapCalls() const noexcept
{
    return lockWatch.heapCalls.load();
}

namespace
{
void appendStack (std::string& text, void* const* frames, int depth)
{
    for (int f = 0; f < depth; ++f)
    {
        // Hidden symbols have no name here: their module offset goes to addr2line.
        const auto* address = frames[f];
        Dl_info info {};

        if (dladdr (address, &info) == 0)
        {
            text += "    ?\n";
            continue;
        }

        if (info.dli_sname == nullptr)
        {
            const auto offset = (std::uintptr_t) address - (std::uintptr_t) info.dli_fbase;
            text += "    " + std::string (info.dli_fname) + " +0x" + juce::String::toHexString ((juce::int64) offset).toStdString() + "\n";
            continue;
        }

        int status = 0;
        char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
        text += "    " + std::string (demangled != nullptr ? demangled : info.dli_sname) + "\n";
        std::free (demangled);
    }
}

enum class HoldCause
{
    worked,
    waited,
    ranThrough,
    holderStopped,
    audioThreadStopped
};

HoldCause causeOf (const HoldRecord& hold, const SilencedBlock& block) noexcept
{
    if (hold.cpuNs >= workedNanoseconds)
        return HoldCause::worked;
    if (hold.voluntary > 0)
        return HoldCause::waited;
    // A holder that did not wait is off the processor only when the scheduler takes it off; the
    // clocks and counters are read one after another, so a switch can show in one and not the other.
    if (hold.involuntary > 0 || hold.wallNs - hold.cpuNs >= hold.cpuNs)
        return HoldCause::holderStopped;
    return block.audioThreadPreempted ? HoldCause::audioThreadStopped : HoldCause::ranThrough;
}

bool isOurs (HoldCause cause) noexcept
{
    return cause == HoldCause::worked || cause == HoldCause::waited;
}

const char* describe (HoldCause cause) noexcept
{
    switch (cause)
    {
        case HoldCause::worked: return "our code if it comes again: the holder was on the processor a millisecond or more under the lock";
        case HoldCause::waited: return "our code if it comes again: the holder waited under the lock";
        case HoldCause::ranThrough: return "a short hold outran the block's wait on a busy processor";
        case HoldCause::holderStopped: return "the scheduler stopped the holder";
        case HoldCause::audioThreadStopped: return "the scheduler stopped the audio thread";
    }
    return "";
}

int keptCount (const std::atomic<int>& seen, int capacity) noexcept
{
    return std::min (seen.load(), capacity);
}

template <typename Visit>
void forEachSilencingHold (Visit&& visit)
{
    const int holds = keptCount (holdWatch.holdsSeen, keptHolds);

    for (int b = 0; b < keptCount (holdWatch.silencedSeen, keptSilencedBlocks); ++b)
    {
        const auto& block = holdWatch.silenced[(size_t) b];
        bool explained = false;

        for (int h = 0; h < holds; ++h)
        {
            const auto& hold = holdWatch.holds[(size_t) h];

            if (hold.firstBlock <= block.serial && block.serial <= hold.lastBlock)
            {
                visit (block, &hold);
                explained = true;
            }
        }

        if (! explained)
            visit (block, nullptr);
    }
}
} // namespace

std::string LockedHeapWatch::stacks() const
{
    std::string text;
    const auto kept = std::min (heapCalls(), (std::size_t) keptStacks);

    for (size_t n = 0; n < kept; ++n)
    {
        text += "heap call under a watched lock:\n";
        appendStack (text, lockWatch.stacks[n].data(), lockWatch.depths[n]);
    }

    return text;
}

void LockedHeapWatch::noteSilencedBlock() noexcept
{
    const int n = holdWatch.silencedSeen.fetch_add (1);

    if (n < keptSilencedBlocks)
        holdWatch.silenced[(size_t) n] = { threadLocks.lastBlock, threadLocks.lastBlockPreempted };
}

LockedHeapWatch::Silence LockedHeapWatch::silence() const noexcept
{
    if (holdWatch.silencedSeen.load() == 0)
        return Silence::none;

    // Blocks past the kept ones, or holds past the kept ones, are not explained.
    if (holdWatch.silencedSeen.load() > keptSilencedBlocks || holdWatch.holdsSeen.load() > keptHolds)
        return Silence::ourCode;

    bool ours = false;
    forEachSilencingHold ([&ours] (const SilencedBlock& block, const HoldRecord* hold)
    {
        ours = ours || hold == nullptr || isOurs (causeOf (*hold, block));
    });
    return ours ? Silence::ourCode : Silence::scheduler;
}

std::set<std::string> LockedHeapWatch::suspectedHolders() const
{
    std::set<std::string> holders;
    // A block that no kept hold explains names no place: its try failed against a hold that
    // ended before the audio thread noted the miss, which only a delayed audio thread sees.
    forEachSilencingHold ([&holders] (const SilencedBlock& block, const HoldRecord* hold)
    {
        if (hold == nullptr || ! isOurs (causeOf (*hold, block)))
            return;

        // The innermost return addresses name the place of the release and the calls that led
        // there; the outer frames differ with whichever line of a test drove the window.
        std::string place;
        for (int f = 0; f < std::min (hold->depth, placeFrames); ++f)
            place += juce::String::toHexString ((juce::pointer_sized_int) hold->stack[(size_t) f]).toStdString() + " ";
        holders.insert (place);
    });

    return holders;
}

std::string LockedHeapWatch::silenceReport() const
{
    std::string text = std::to_string (holdWatch.silencedSeen.load()) + " silenced block(s):\n";
    const auto ms = [] (juce::int64 ns) { return juce::String ((double) ns / 1.0e6, 3).toStdString() + " ms"; };
    const HoldRecord* previousHold = nullptr;
    std::string previousLine;
    bool previousOurs = false;
    int repeats = 0;

    // A hold that silenced several blocks in a row is told once, with its count.
    const auto flush = [&]
    {
        if (repeats > 0)
            text += previousLine + (repeats > 1 ? " (" + std::to_string (repeats) + " blocks)" : std::string()) + "\n";
        if (previousHold != nullptr && previousOurs)
            appendStack (text, previousHold->stack.data(), previousHold->depth);
    };

    forEachSilencingHold ([&] (const SilencedBlock& block, const HoldRecord* hold)
    {
        const auto line = hold == nullptr
                              ? std::string ("  no kept hold of a watched lock explains a block")
                              : "  watched lock " + std::to_string (hold->lock) + " held " + ms (hold->wallNs) + ", " + ms (hold->cpuNs)
                                    + " of it on the processor, " + std::to_string (hold->voluntary) + " voluntary and "
                                    + std::to_string (hold->involuntary) + " involuntary switch(es): " + describe (causeOf (*hold, block));

        if (line == previousLine && hold == previousHold)
        {
            ++repeats;
            return;
        }

        flush();
        previousLine = line;
        previousHold = hold;
        previousOurs = hold != nullptr && isOurs (causeOf (*hold, block));
        repeats = 1;
    });

    flush();

    if (holdWatch.holdsSeen.load() > keptHolds)
        text += "  (" + std::to_string (holdWatch.holdsSeen.load() - keptHolds) + " met hold(s) were not kept)\n";

    return text;
}

AllocationCounts processUnderGuard (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                    juce::MidiBuffer& midi)
{
    // Plug-in wrappers hold the callback lock around every block; so does this.
    const juce::ScopedLock callbackLock (processor.getCallbackLock());
    const auto before = switchesOfThisThread().involuntary;
    threadLocks.block = holdWatch.blockSerial.fetch_add (1) + 1;
    const AllocationGuard guard;
    processor.processBlock (buffer, midi);
    const auto counts = guard.counts();
    threadLocks.lastBlock = threadLocks.block;
    threadLocks.block = 0;
    threadLocks.lastBlockPreempted = switchesOfThisThread().involuntary != before;
    return counts;
}
} // namespace kovra::test
