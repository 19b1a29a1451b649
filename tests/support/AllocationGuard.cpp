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

struct ThreadLockState
{
    int held;
    bool capturing;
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
bool isWatched (const void* mutex) noexcept
{
    for (auto& w : lockWatch.watched)
        if (w.load (std::memory_order_relaxed) == mutex)
            return true;

    return false;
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
    if (result == 0 && isWatched (mutex))
        ++threadLocks.held;
    return result;
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    const int result = real (mutex);
    if (result == 0 && isWatched (mutex))
        ++threadLocks.held;
    return result;
}

int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_unlock");
    if (isWatched (mutex))
        --threadLocks.held;
    return real (mutex);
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

std::string LockedHeapWatch::stacks() const
{
    std::string text;
    const auto kept = std::min (heapCalls(), (std::size_t) keptStacks);

    for (size_t n = 0; n < kept; ++n)
    {
        text += "heap call under a watched lock:\n";

        for (int f = 0; f < lockWatch.depths[n]; ++f)
        {
            // Hidden symbols have no name here: their module offset goes to addr2line.
            const auto* address = lockWatch.stacks[n][(size_t) f];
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

    return text;
}

AllocationCounts processUnderGuard (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                    juce::MidiBuffer& midi)
{
    // Plug-in wrappers hold the callback lock around every block; so does this.
    const juce::ScopedLock callbackLock (processor.getCallbackLock());
    const AllocationGuard guard;
    processor.processBlock (buffer, midi);
    return guard.counts();
}
} // namespace kovra::test
