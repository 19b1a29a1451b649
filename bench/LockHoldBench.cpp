#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

/** The benchmark's way to the locks the edits take: the bank and engine locks the audio thread
    tries around every block, and the state lock of the history. */
struct LockProbe
{
    static juce::CriticalSection& stateLock (KovraAudioProcessor& p) noexcept { return p.stateLock; }
    static juce::CriticalSection& bankLock (KovraAudioProcessor& p) noexcept { return p.bankLock; }
    static juce::CriticalSection& engineLock (KovraAudioProcessor& p) noexcept { return p.engineLock; }
    static juce::String firstSamplePath (KovraAudioProcessor& p)
    {
        const juce::ScopedLock bank (p.bankLock);
        return p.samplePaths[0];
    }
};

namespace
{
using Clock = std::chrono::steady_clock;

/** Watches three locks from outside the product: every lock and unlock of the process passes
    through the interposed functions below, which time each outermost hold of a watched lock.
    A hold is measured on the holding thread, so a machine too busy to run a second, polling
    thread misses none; a holder that is preempted while holding counts, as it would silence
    the audio thread too. */
constexpr int watchedLocks = 3;

struct HoldWatch
{
    std::array<std::atomic<const void*>, watchedLocks> watched {};
    std::array<int, watchedLocks> depth {};
    std::array<Clock::time_point, watchedLocks> since {};
    std::array<std::atomic<long long>, watchedLocks> longestNs {};

    int indexOf (const void* mutex) const noexcept
    {
        for (int i = 0; i < watchedLocks; ++i)
            if (watched[(size_t) i].load (std::memory_order_relaxed) == mutex)
                return i;
        return -1;
    }
} holdWatch;

template <typename Function>
Function realFunction (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// juce::CriticalSection holds its pthread mutex as its only member, so the mutex lies at the
// lock's address. Only the benchmark's own thread takes the watched locks.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    const int result = real (mutex);
    if (const int i = holdWatch.indexOf (mutex); i >= 0 && result == 0 && holdWatch.depth[(size_t) i]++ == 0)
        holdWatch.since[(size_t) i] = Clock::now();
    return result;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_unlock");
    if (const int i = holdWatch.indexOf (mutex); i >= 0 && --holdWatch.depth[(size_t) i] == 0)
    {
        const auto span = std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - holdWatch.since[(size_t) i]).count();
        auto& longest = holdWatch.longestNs[(size_t) i];
        if (span > longest.load (std::memory_order_relaxed))
            longest.store (span, std::memory_order_relaxed);
    }
    return real (mutex);
}

namespace
{
/** Watches the state, bank and engine locks of one processor while it lives. */
class HoldWatcher
{
public:
    explicit HoldWatcher (KovraAudioProcessor& p)
    {
        holdWatch.watched[0].store (&LockProbe::stateLock (p));
        holdWatch.watched[1].store (&LockProbe::bankLock (p));
        holdWatch.watched[2].store (&LockProbe::engineLock (p));
    }

    ~HoldWatcher()
    {
        for (auto& w : holdWatch.watched)
            w.store (nullptr);
    }

    void restart() noexcept
    {
        for (auto& l : holdWatch.longestNs)
            l.store (0);
    }

    /** The longest holds in microseconds since restart: state, bank, then engine. */
    std::array<double, watchedLocks> longestMicroseconds() const noexcept
    {
        std::array<double, watchedLocks> us {};
        for (size_t i = 0; i < us.size(); ++i)
            us[i] = (double) holdWatch.longestNs[i].load() / 1000.0;
        return us;
    }

    JUCE_DECLARE_NON_COPYABLE (HoldWatcher)
};

/** A secondary instance holding the demo session, as a user finds it after start-up. */
std::unique_ptr<KovraAudioProcessor> demoSession()
{
    auto p = std::make_unique<KovraAudioProcessor> (false);
    const auto problem = p->loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true);
    if (problem.isNotEmpty())
        return nullptr;
    p->prepareToPlay (48000.0, 256);
    return p;
}

/** Nearest-rank percentile of sorted values. */
double percentile (const std::vector<double>& sorted, double fraction)
{
    const auto rank = (size_t) std::ceil (fraction * (double) sorted.size());
    return sorted[std::min (sorted.size(), std::max<size_t> (rank, 1)) - 1];
}

void reportHolds (benchmark::State& state, const char* lock, std::vector<double> holds)
{
    std::sort (holds.begin(), holds.end());
    const juce::String name (lock);
    state.counters[(name + "_p50_us").toStdString()] = percentile (holds, 0.5);
    state.counters[(name + "_p99_us").toStdString()] = percentile (holds, 0.99);
    state.counters[(name + "_max_us").toStdString()] = holds.back();
}

using Step = std::function<void (KovraAudioProcessor&, int)>;

/** Runs edit once per iteration on the demo session, after prepare (which is not watched),
    and reports the longest state, bank and engine holds of each edit. */
void measureHolds (benchmark::State& state, const Step& prepare, const Step& edit)
{
    auto p = demoSession();
    if (p == nullptr)
    {
        state.SkipWithError ("The demo session did not load");
        return;
    }

    HoldWatcher watcher (*p);
    std::vector<double> stateHolds, bankHolds, engineHolds;
    int round = 0;

    for (auto _ : state)
    {
        if (prepare)
            prepare (*p, round);
        watcher.restart();
        edit (*p, round);
        const auto longest = watcher.longestMicroseconds();
        stateHolds.push_back (longest[0]);
        bankHolds.push_back (longest[1]);
        engineHolds.push_back (longest[2]);
        ++round;
    }

    reportHolds (state, "state", stateHolds);
    reportHolds (state, "bank", bankHolds);
    reportHolds (state, "engine", engineHolds);
}

// Each round writes a cell word the step did not hold, so every release records a step.
void releaseCell (KovraAudioProcessor& p, int round)
{
    p.setMatrixCell (round % 16, (round + 3) % 16, 1 + round % 4);
    p.endEditTransaction();
}

void changeTempo (KovraAudioProcessor& p, int round)
{
    p.beginEditTransaction();
    p.tempo.store (100.0 + round % 50);
    p.endEditTransaction();
}

void BM_MatrixPress (benchmark::State& state)
{
    measureHolds (state, [] (KovraAudioProcessor& p, int round)
    {
        if (round > 0)
            releaseCell (p, round);
    },
    [] (KovraAudioProcessor& p, int) { p.beginEditTransaction(); });
}

void BM_MatrixRelease (benchmark::State& state)
{
    measureHolds (state, [] (KovraAudioProcessor& p, int) { p.beginEditTransaction(); }, releaseCell);
}

void BM_LaneDrag (benchmark::State& state)
{
    measureHolds (state, {}, [] (KovraAudioProcessor& p, int round)
    {
        p.beginEditTransaction();
        auto lane = p.takeLaneSnapshot();
        for (int move = 0; move < 8; ++move)
        {
            lane.editedSteps[(size_t) move] = (round + move) % lane.fileCount;
            p.applyLaneSnapshot (lane);
        }
        p.endEditTransaction();
    });
}

void BM_SliderDrag (benchmark::State& state)
{
    measureHolds (state, {}, [] (KovraAudioProcessor& p, int round)
    {
        p.beginEditTransaction();
        for (int move = 1; move <= 10; ++move)
            p.setSlotVolume (0, 0.05f * (float) (move + round % 7));
        p.endEditTransaction();
    });
}

void BM_Undo (benchmark::State& state)
{
    measureHolds (state, changeTempo, [] (KovraAudioProcessor& p, int) { p.undoLastEdit(); });
}

void BM_Redo (benchmark::State& state)
{
    measureHolds (state, [] (KovraAudioProcessor& p, int round)
    {
        changeTempo (p, round);
        p.undoLastEdit();
    },
    [] (KovraAudioProcessor& p, int) { p.redoLastEdit(); });
}

void launchPresets (benchmark::State& state, int launchMode)
{
    measureHolds (state, [launchMode] (KovraAudioProcessor& p, int)
    {
        p.setLaunchMode (launchMode);
        p.playing.store (true);
    },
    // Two presets in turn, so a quantised launch never cancels the one it armed before.
    [] (KovraAudioProcessor& p, int round) { p.launchLocalPreset (1 + round % 2); });
}

void BM_PresetSwitchImmediate (benchmark::State& state) { launchPresets (state, 0); }
void BM_PresetSwitchQuantised (benchmark::State& state) { launchPresets (state, 1); }

void BM_PresetStore (benchmark::State& state)
{
    measureHolds (state, {}, [] (KovraAudioProcessor& p, int round) { p.storeLocalPreset (20 + round % 4); });
}

// Relinks the first slot's file to itself: the whole relink path, with a file that exists.
void BM_Relink (benchmark::State& state)
{
    measureHolds (state, {}, [] (KovraAudioProcessor& p, int)
    {
        const auto path = LockProbe::firstSamplePath (p);
        p.relinkFiles ({ { path, juce::File (path) } });
    });
}

void BM_PresetMove (benchmark::State& state)
{
    measureHolds (state, [] (KovraAudioProcessor& p, int round)
    {
        if (round == 0)
            for (int n = 20; n < 24; ++n)
                p.storeLocalPreset (n);
    },
    [] (KovraAudioProcessor& p, int round) { p.moveLocalPreset (18 + round % 8, 25 - round % 8); });
}

void BM_PresetClear (benchmark::State& state)
{
    measureHolds (state, [] (KovraAudioProcessor& p, int round) { p.storeLocalPreset (20 + round % 4); },
                  [] (KovraAudioProcessor& p, int round) { p.clearLocalPreset (20 + round % 4); });
}

/** The WAV files the bank edits add: a demo loop under a name the demo does not use, and a
    minute-long recording, written once per run. */
struct AddedFiles
{
    AddedFiles()
    {
        juce::File (KOVRA_DEMO_SAMPLES_DIR).getChildFile ("groove-straight-2bar.wav").copyFileTo (demoLoop);
        kovra::test::writeWav (longTake, 60 * 48000, 48000.0, 2, [] (int, int i) { return 0.25f * std::sin ((float) i * 0.03f); });
    }

    kovra::test::TempFolder folder;
    const juce::File demoLoop = folder.file ("added-loop.wav");
    const juce::File longTake = folder.file ("long-take.wav");
    const juce::File away = folder.file ("away.wav");
};

const AddedFiles& addedFiles()
{
    static const AddedFiles files;
    return files;
}

/** The processor's operation behind "add" and a drop outside the rows. */
void addToBank (KovraAudioProcessor& p, const juce::File& file)
{
    p.addBankFile (file);
}

/** Each round adds the file to the slot the round before emptied. */
void addFile (benchmark::State& state, const juce::File& file)
{
    measureHolds (state, [&file] (KovraAudioProcessor& p, int)
    {
        if (const int slot = p.getSamplePaths().indexOf (file.getFullPathName()); slot >= 0)
            p.clearSlot (slot);
    },
    [&file] (KovraAudioProcessor& p, int) { addToBank (p, file); });
}

void BM_AddDemoLoop (benchmark::State& state) { addFile (state, addedFiles().demoLoop); }
void BM_AddLongWav (benchmark::State& state) { addFile (state, addedFiles().longTake); }

// The minute-long file is missing when the session loads and comes back before its slot is
// selected as the file list selects it.
void BM_SelectReturnedSlot (benchmark::State& state)
{
    const auto& files = addedFiles();
    measureHolds (state, [&files] (KovraAudioProcessor& p, int)
    {
        p.setFileSequenceEnabled (false);
        if (p.getSamplePaths().indexOf (files.longTake.getFullPathName()) < 0)
            addToBank (p, files.longTake);
        p.selectEditedSlot (0);
        juce::MemoryBlock session;
        p.getStateInformation (session);
        // A session read reuses the samples of the bank it replaces: the slot goes first.
        p.clearSlot (p.getSamplePaths().indexOf (files.longTake.getFullPathName()));
        files.longTake.moveFileTo (files.away);
        p.setStateInformation (session.getData(), (int) session.getSize());
        files.away.moveFileTo (files.longTake);
    },
    [&files] (KovraAudioProcessor& p, int) { p.selectEditedSlot (p.getSamplePaths().indexOf (files.longTake.getFullPathName())); });
}

/** Adds the minute-long file and clears its slot as the file list does, history included:
    the loop's last holder is then whatever the bank kept to outlive the audio thread. */
void clearLongTake (KovraAudioProcessor& p, int)
{
    const auto& files = addedFiles();
    addToBank (p, files.longTake);
    p.clearSlot (p.getSamplePaths().indexOf (files.longTake.getFullPathName()));
    p.clearEditHistory();
}

void BM_InitAfterClear (benchmark::State& state)
{
    measureHolds (state, clearLongTake, [] (KovraAudioProcessor& p, int) { p.resetPattern(); });
}

void BM_KickLoadAfterClear (benchmark::State& state)
{
    measureHolds (state, clearLongTake, [] (KovraAudioProcessor& p, int) { p.loadKick (addedFiles().demoLoop); });
}

constexpr int editsPerCase = 40;
constexpr int fileEditsPerCase = 10;
} // namespace

BENCHMARK (BM_MatrixPress)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MatrixRelease)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LaneDrag)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SliderDrag)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Undo)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Redo)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetSwitchImmediate)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetSwitchQuantised)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetStore)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetMove)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Relink)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetClear)->Iterations (editsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AddDemoLoop)->Iterations (fileEditsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AddLongWav)->Iterations (fileEditsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SelectReturnedSlot)->Iterations (fileEditsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InitAfterClear)->Iterations (fileEditsPerCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KickLoadAfterClear)->Iterations (fileEditsPerCase)->Unit (benchmark::kMillisecond);
