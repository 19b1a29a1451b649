// Regenerate: cmake --build <build> --target kovra_demo_generator && <build>/kovra_demo_generator resources/DemoSamples
//
// Synthesises the demo drum loops and kick from nothing but oscillators, noise and filters,
// with a fixed seed, so the committed WAVs are our own sounds and can be rebuilt at will.
// Loops play seamlessly: every tail that would run past the loop end (voices and room
// alike) wraps around to the start, as it would when the loop repeats.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Every voice, hit time and loop length below assumes this rate.
constexpr double sampleRate = 44100.0;
// Four beats of 0.5 s at 44100 Hz give 88200 frames.
constexpr int framesPerBar = 88200; // four beats at 120 BPM
constexpr double pi = 3.14159265358979323846;
// 10^(-1.5/20) ≈ 0.8414. After scaling by 32767 the peak sample is 27570.
constexpr double targetPeak = 0.8414; // -1.5 dBFS: stays under -1 dBFS after rounding to 16 bits

using Mono = std::vector<double>;

/** xorshift32: unlike the standard distributions it yields the same numbers everywhere. */
class Random
{
public:
    explicit Random (uint32_t seed) : state (seed) {}

    // Three xorshift steps update the 32-bit state. The top 24 bits are then scaled by 2^-24, so
    // the result lies in [0, 1).
    double uniform()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) (state >> 8) * (1.0 / 16777216.0);
    }

    // Maps [0, 1) onto [-1, 1).
    double bipolar() { return uniform() * 2.0 - 1.0; }

private:
    uint32_t state;
};

/** Topology-preserving state-variable filter: stable at any cutoff below Nyquist. */
class Filter
{
public:
    enum class Mode { low, band, high };

    // g pre-warps the cutoff with tan. For example, 11025 Hz gives tan(pi/4) = 1. k = 1/q sets the
    // damping, and a1 to a3 fold g and k into the per-sample update.
    Filter (Mode m, double cutoff, double q) : mode (m)
    {
        const double g = std::tan (pi * cutoff / sampleRate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // Each call advances the two integrator states s1 and s2 by one sample, so each Filter
    // instance must be fed one continuous signal.
    double operator() (double x)
    {
        const double v3 = x - s2;
        const double v1 = a1 * s1 + a2 * v3;
        const double v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0 * v1 - s1;
        s2 = 2.0 * v2 - s2;

        switch (mode)
        {
            case Mode::low:  return v2;
            case Mode::band: return v1;
            // The high-pass is the input minus the damped band and the low-pass.
            case Mode::high: return x - k * v1 - v2;
        }
        return v2;
    }

private:
    Mode mode;
    double k, a1, a2, a3, s1 = 0.0, s2 = 0.0;
};

// One generator is shared by every voice and every velocity jitter. Numbers come out in call
// order, so reordering loops, parts or hits changes every sound rendered after that point. A rerun
// in the same order rebuilds identical WAVs.
Random noise (0x4b6f7672);

// std::lround rounds half away from zero: 0.005 s is 220.5 frames, which becomes 221.
int framesFor (double seconds) { return (int) std::lround (seconds * sampleRate); }
double timeOf (int frame) { return (double) frame / sampleRate; }
double decay (double t, double tau) { return std::exp (-t / tau); }

/** A hard onset from silence clicks; a fraction of a millisecond reads as attack, not click. */
double attack (double t, double seconds = 0.0005) { return std::min (1.0, t / seconds); }

/** Voices are cut to a fixed length; the fade keeps the cut inaudible. */
void fadeOut (Mono& v, double seconds = 0.005)
{
    // The fade is capped at the voice's length. The last sample is scaled by 0 and the sample n
    // from the end by (n-1)/n.
    const int n = std::min ((int) v.size(), framesFor (seconds));
    for (int i = 0; i < n; ++i)
        v[v.size() - 1 - (size_t) i] *= (double) i / (double) n;
}

Mono kick (double seconds = 0.55)
{
    Mono v ((size_t) framesFor (seconds));
    Filter clickShape (Filter::Mode::high, 2500.0, 0.7);
    double phase = 0.0;

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        // The pitch starts at 46 + 112 = 158 Hz and falls toward 46 Hz with a 32 ms time constant.
        // Accumulating phase keeps the sweep continuous.
        phase += 2.0 * pi * (46.0 + 112.0 * decay (t, 0.032)) / sampleRate;
        const double body = std::sin (phase) * decay (t, 0.22);
        const double click = 0.3 * clickShape (noise.bipolar()) * decay (t, 0.003);
        // Soft saturation thickens the body the way an overdriven drum channel would.
        v[(size_t) i] = attack (t) * std::tanh (1.8 * (body + click)) / std::tanh (1.8);
    }

    fadeOut (v);
    return v;
}

Mono snare()
{
    Mono v ((size_t) framesFor (0.36));
    Filter lowCut (Filter::Mode::high, 1100.0, 0.7);
    Filter highCut (Filter::Mode::low, 9000.0, 0.7);
    double phase = 0.0;

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        // The shell pitch sweeps from 227 Hz down to 182 Hz within a few tens of milliseconds.
        phase += 2.0 * pi * (182.0 + 45.0 * decay (t, 0.015)) / sampleRate;
        const double shell = 0.55 * std::sin (phase) * decay (t, 0.06)
                           + 0.25 * std::sin (2.0 * pi * 331.0 * t) * decay (t, 0.04);
        // Noise is band-limited to roughly 1100 to 9000 Hz by the two filters in series.
        const double wires = 0.7 * highCut (lowCut (noise.bipolar())) * decay (t, 0.11);
        v[(size_t) i] = attack (t) * (shell + wires);
    }

    fadeOut (v);
    return v;
}

Mono clap()
{
    Mono v ((size_t) framesFor (0.38));
    Filter body (Filter::Mode::band, 1150.0, 1.4);
    const double bursts[] = { 0.0, 0.009, 0.019 };
    const double tailStart = 0.028;

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        // After 28 ms a single 90 ms tail takes over. Before that the envelope is the loudest of
        // the three bursts.
        double env = t >= tailStart ? decay (t - tailStart, 0.09) : 0.0;
        for (const double b : bursts)
            if (t >= b && t < tailStart)
                env = std::max (env, attack (t - b, 0.0003) * decay (t - b, 0.005));
        v[(size_t) i] = 2.2 * body (noise.bipolar()) * env;
    }

    fadeOut (v);
    return v;
}

/** Hats: inharmonic square waves for the metal, high noise for the sizzle. */
Mono hat (double tau, double seconds)
{
    Mono v ((size_t) framesFor (seconds));
    const double ratios[] = { 1.0, 1.47, 1.73, 2.11, 2.56, 3.39 };
    double phases[6] = {};
    Filter metalShape (Filter::Mode::band, 8200.0, 1.2);
    Filter metalLowCut (Filter::Mode::high, 6000.0, 0.7);
    Filter sizzle (Filter::Mode::high, 7500.0, 0.7);

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        double metal = 0.0;
        for (int o = 0; o < 6; ++o)
        {
            // Phase is kept in cycles, wrapping at 1. Oscillator o runs at 317 Hz times its ratio,
            // so the partials never line up harmonically.
            phases[o] = std::fmod (phases[o] + 317.0 * ratios[o] / sampleRate, 1.0);
            // Each oscillator adds ±1, so the sum of six lies in [-6, 6] and is divided by 6
            // below.
            metal += phases[o] < 0.5 ? 1.0 : -1.0;
        }
        const double tone = 0.6 * metalLowCut (metalShape (metal / 6.0)) + 0.6 * sizzle (noise.bipolar());
        v[(size_t) i] = attack (t, 0.0003) * tone * decay (t, tau);
    }

    fadeOut (v);
    return v;
}

Mono rim()
{
    Mono v ((size_t) framesFor (0.08));
    Filter snap (Filter::Mode::band, 3200.0, 2.0);

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        v[(size_t) i] = attack (t, 0.0002) * (0.6 * std::sin (2.0 * pi * 1730.0 * t) * decay (t, 0.006)
                                            + 0.5 * std::sin (2.0 * pi * 470.0 * t) * decay (t, 0.011)
                                            + 0.8 * snap (noise.bipolar()) * decay (t, 0.003));
    }

    fadeOut (v, 0.003);
    return v;
}

Mono tom (double pitch)
{
    Mono v ((size_t) framesFor (0.5));
    Filter skin (Filter::Mode::low, 2000.0, 0.7);
    double phase = 0.0;

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        // Pitch starts 35% above the tom's value and settles to it with a 50 ms time constant.
        phase += 2.0 * pi * pitch * (1.0 + 0.35 * decay (t, 0.05)) / sampleRate;
        v[(size_t) i] = attack (t) * (std::sin (phase) * decay (t, 0.2)
                                      + 0.25 * skin (noise.bipolar()) * decay (t, 0.012));
    }

    fadeOut (v);
    return v;
}

Mono shaker()
{
    Mono v ((size_t) framesFor (0.11));
    Filter beads (Filter::Mode::band, 6800.0, 1.0);
    Filter lowCut (Filter::Mode::high, 4000.0, 0.7);

    for (int i = 0; i < (int) v.size(); ++i)
    {
        const double t = timeOf (i);
        // A slow rise: the beads take a moment to hit the shell together.
        const double env = t < 0.008 ? t / 0.008 : decay (t - 0.008, 0.03);
        v[(size_t) i] = 1.4 * lowCut (beads (noise.bipolar())) * env;
    }

    fadeOut (v);
    return v;
}

enum class Drum { kick, snare, clap, closedHat, openHat, rim, tomLow, tomMid, tomHigh, shaker };

// gain scales every hit; pan runs from -1 (left) to 1 (right); room is the send to the reverb;
// velocitySpread is the ± fraction of random velocity jitter.
struct Channel
{
    double gain, pan, room, velocitySpread;
};

Channel channelOf (Drum d)
{
    switch (d)
    {
        case Drum::kick:      return { 0.85, 0.0, 0.02, 0.03 };
        case Drum::snare:     return { 0.62, 0.06, 0.2, 0.05 };
        case Drum::clap:      return { 0.5, -0.12, 0.25, 0.05 };
        case Drum::closedHat: return { 0.45, 0.28, 0.05, 0.14 };
        case Drum::openHat:   return { 0.36, 0.28, 0.1, 0.08 };
        case Drum::rim:       return { 0.38, -0.3, 0.14, 0.08 };
        case Drum::tomLow:    return { 0.58, -0.35, 0.14, 0.05 };
        case Drum::tomMid:    return { 0.52, 0.0, 0.14, 0.05 };
        case Drum::tomHigh:   return { 0.48, 0.35, 0.14, 0.05 };
        case Drum::shaker:    return { 0.3, -0.42, 0.08, 0.16 };
    }
    return { 0.0, 0.0, 0.0, 0.0 };
}

Mono voice (Drum d)
{
    switch (d)
    {
        case Drum::kick:      return kick();
        case Drum::snare:     return snare();
        case Drum::clap:      return clap();
        case Drum::closedHat: return hat (0.022, 0.12);
        case Drum::openHat:   return hat (0.22, 0.6);
        case Drum::rim:       return rim();
        case Drum::tomLow:    return tom (92.0);
        case Drum::tomMid:    return tom (128.0);
        case Drum::tomHigh:   return tom (176.0);
        case Drum::shaker:    return shaker();
    }
    return {};
}

/** One drum's steps over the whole loop. Spaces and '|' only help reading; each bar has
    the same number of steps (16 for sixteenths, 12 for eighth triplets). Velocities:
    'X' accent, 'x' normal, 'o' soft, 'g' ghost, '.' rest. */
struct Part
{
    Drum drum;
    std::string steps;
};

struct Loop
{
    std::string name;
    int bars;
    double swing; // fraction of a step by which every second sixteenth is late
    std::vector<Part> parts;
};

// Any other character is a rest, since a velocity of 0 is skipped in hitsOf.
double velocityOf (char c)
{
    switch (c)
    {
        case 'X': return 1.0;
        case 'x': return 0.78;
        case 'o': return 0.55;
        case 'g': return 0.3;
        default:  return 0.0;
    }
}

struct Hit
{
    Drum drum;
    int frame;
    double velocity;
};

std::vector<Hit> hitsOf (const Loop& loop)
{
    std::vector<Hit> hits;
    for (const auto& part : loop.parts)
    {
        std::string steps;
        for (const char c : part.steps)
            if (c != ' ' && c != '|')
                steps += c;

        // For example, "X... .... X.x. ...." is 16 steps in one bar. A count that does not divide
        // evenly by the bars stops the run.
        const int perBar = (int) steps.size() / loop.bars;
        if (perBar * loop.bars != (int) steps.size())
        {
            std::fprintf (stderr, "%s: uneven bars in a part\n", loop.name.c_str());
            std::exit (1);
        }

        // Sixteenths are 5512.5 frames apart and triplet eighths (12 per bar) 7350 apart. Hit
        // frames are rounded only after the offset is added.
        const double stepFrames = (double) framesPerBar / perBar;
        for (int s = 0; s < (int) steps.size(); ++s)
        {
            if (velocityOf (steps[(size_t) s]) == 0.0)
                continue;

            // Swing applies only to 16-step parts. With swing 0.12, odd steps land 661.5 frames
            // (about 15 ms) late; triplet parts ignore swing.
            const bool late = perBar == 16 && s % 2 == 1;
            const double at = s * stepFrames + (late ? loop.swing * stepFrames : 0.0);
            const double spread = channelOf (part.drum).velocitySpread;
            hits.push_back ({ part.drum, (int) std::lround (at),
                              velocityOf (steps[(size_t) s]) * (1.0 + spread * noise.bipolar()) });
        }
    }

    // Hits on the same frame may end up in either order; chokeFrame scans all hits, so the order
    // of ties does not matter to it.
    std::sort (hits.begin(), hits.end(), [] (const Hit& a, const Hit& b) { return a.frame < b.frame; });
    return hits;
}

/** A closed hat silences a ringing open hat, as on a real hi-hat stand. */
int chokeFrame (const std::vector<Hit>& hits, size_t index, int loopFrames)
{
    // Returns the distance in frames from this hit forward to the next closed hat, wrapping past
    // the loop end, or loopFrames if there is none.
    const int from = hits[index].frame;
    int nearest = loopFrames;
    for (const auto& h : hits)
        if (h.drum == Drum::closedHat)
            nearest = std::min (nearest, (h.frame - from + loopFrames - 1) % loopFrames + 1);
    return nearest;
}

/** A small stereo room of parallel damped combs and series allpasses. */
class Room
{
public:
    explicit Room (int spread)
    {
        // Four combs run in parallel. spread lengthens every line, so the right room (37) differs
        // from the left room (0) and the two sides decorrelate.
        for (const int d : { 1031, 1171, 1289, 1399 })
            combs.push_back ({ std::vector<double> ((size_t) (d + spread)), 0, 0.0 });
        // The allpasses get a third of the spread: 37 / 3 = 12 extra samples.
        for (const int d : { 347, 113 })
            allpasses.push_back ({ std::vector<double> ((size_t) (d + spread / 3)), 0, 0.0 });
    }

    // Each call advances every delay line by one sample, so a Room must be fed one continuous
    // signal.
    double operator() (double x)
    {
        double out = 0.0;
        for (auto& c : combs)
        {
            const double y = c.line[c.pos];
            c.memory = y * 0.7 + c.memory * 0.3; // damping: highs die first, as in a real room
            c.line[c.pos] = x + c.memory * 0.74;
            // The write position wraps per line, so each comb repeats after its own length.
            c.pos = (c.pos + 1) % c.line.size();
            out += y;
        }
        for (auto& a : allpasses)
        {
            const double y = a.line[a.pos];
            // Allpass step: the line stores the input plus half the delayed value, and the delayed
            // value minus the input passes on.
            a.line[a.pos] = out + y * 0.5;
            a.pos = (a.pos + 1) % a.line.size();
            out = y - out;
        }
        // The 0.25 scales down the sum of four combs.
        return out * 0.25;
    }

private:
    struct Line
    {
        std::vector<double> line;
        size_t pos;
        double memory;
    };
    std::vector<Line> combs, allpasses;
};

struct Stereo
{
    Mono left, right;
};

/** Peak-normalises, then rounds off the hardest transients and removes any offset. */
void master (Stereo& s)
{
    auto peakOf = [&s]
    {
        double p = 0.0;
        for (size_t i = 0; i < s.left.size(); ++i)
            p = std::max ({ p, std::abs (s.left[i]), std::abs (s.right[i]) });
        return p;
    };

    // The first pass scales to a peak of 1, so tanh(1.4·x) shapes only the loudest peaks.
    const double unity = 1.0 / peakOf();
    for (Mono* ch : { &s.left, &s.right })
    {
        double mean = 0.0;
        for (double& x : *ch)
        {
            x = std::tanh (1.4 * x * unity);
            mean += x;
        }
        // The mean is taken over the whole loop. Loops wrap seamlessly, so removing it shifts no
        // edge.
        mean /= (double) ch->size();
        for (double& x : *ch)
            x -= mean;
    }

    // The peak is measured again after saturation and offset removal, so the final peak is exactly
    // targetPeak.
    const double gain = targetPeak / peakOf();
    for (Mono* ch : { &s.left, &s.right })
        for (double& x : *ch)
            x *= gain;
}

Stereo render (const Loop& loop)
{
    const int frames = framesPerBar * loop.bars;
    Stereo out { Mono ((size_t) frames), Mono ((size_t) frames) };
    Mono send ((size_t) frames);
    const auto hits = hitsOf (loop);

    for (size_t h = 0; h < hits.size(); ++h)
    {
        const auto& hit = hits[h];
        const auto ch = channelOf (hit.drum);
        // A voice is rendered fresh for each hit, so each hit draws new noise and no two hits are
        // identical.
        auto v = voice (hit.drum);

        if (hit.drum == Drum::openHat)
        {
            const int choke = chokeFrame (hits, h, frames);
            if (choke < (int) v.size())
            {
                // The open hat is cut where the next closed hat falls, with a 4 ms fade so the cut
                // does not click.
                v.resize ((size_t) choke);
                fadeOut (v, 0.004);
            }
        }

        const double gain = ch.gain * hit.velocity;
        // Constant-power pan: pan -1 gives cos 0 = 1 left and 0 right, while pan 0 gives 0.707 on
        // each side.
        const double left = std::cos ((ch.pan + 1.0) * pi / 4.0);
        const double right = std::sin ((ch.pan + 1.0) * pi / 4.0);

        for (size_t i = 0; i < v.size(); ++i)
        {
            // Samples past the loop end wrap to its start, which is how tails carry round.
            const size_t at = ((size_t) hit.frame + i) % (size_t) frames;
            const double x = v[i] * gain;
            out.left[at] += x * left;
            out.right[at] += x * right;
            // The send is mono and taken before panning; the two rooms spread it in stereo.
            send[at] += x * ch.room;
        }
    }

    // The room decays within a second, so a first pass over the (at least two-second) loop
    // fills it with the loop's own tail; the second pass is the one kept.
    Room roomLeft (0), roomRight (37);
    // Both passes must run so that the room states carry over from the first pass into the second.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < (size_t) frames; ++i)
        {
            const double l = roomLeft (send[i]), r = roomRight (send[i]);
            if (pass == 1)
            {
                out.left[i] += l;
                out.right[i] += r;
            }
        }

    master (out);
    return out;
}

Stereo renderKick()
{
    Mono v = kick (0.5);
    // A one-shot starts from silence, so its offset is taken out causally instead of by the mean.
    double previousIn = 0.0, previousOut = 0.0;
    // r ≈ 0.99858 puts the one-pole DC blocker's corner near 10 Hz.
    const double r = 1.0 - 2.0 * pi * 10.0 / sampleRate;
    for (double& x : v)
    {
        // y = x[n] - x[n-1] + r·y[n-1]. This needs only past samples, so the kick's start stays at
        // silence.
        const double y = x - previousIn + r * previousOut;
        previousIn = x;
        previousOut = y;
        x = y;
    }
    // The filter leaves a tail at the cut, so the fade is applied again.
    fadeOut (v);

    double peak = 0.0;
    for (const double x : v)
        peak = std::max (peak, std::abs (x));
    for (double& x : v)
        x *= targetPeak / peak;

    return { v, v };
}

// Little-endian, low byte first. A negative sample keeps its two's-complement bytes through the
// masks.
void put16 (std::vector<char>& b, int v) { b.push_back ((char) (v & 0xff)); b.push_back ((char) ((v >> 8) & 0xff)); }
void put32 (std::vector<char>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((char) ((v >> (8 * i)) & 0xff)); }
void putTag (std::vector<char>& b, const char* tag) { b.insert (b.end(), tag, tag + 4); }

/** 16-bit PCM keeps the demo small; the loops sit well above its noise floor. */
bool writeWav (const std::filesystem::path& path, const Stereo& s)
{
    const auto frames = (uint32_t) s.left.size();
    // Two channels of two bytes each give four bytes per frame.
    const uint32_t dataBytes = frames * 4;
    std::vector<char> b;
    b.reserve (44 + dataBytes);

    putTag (b, "RIFF");
    // The RIFF size counts everything after these eight bytes: 36 header bytes plus the data.
    put32 (b, 36 + dataBytes);
    putTag (b, "WAVE");
    putTag (b, "fmt ");
    // The fmt chunk holds 16 bytes of plain PCM fields.
    put32 (b, 16);
    put16 (b, 1);                          // PCM
    put16 (b, 2);                          // channels
    put32 (b, (uint32_t) sampleRate);
    put32 (b, (uint32_t) sampleRate * 4);  // bytes per second
    put16 (b, 4);                          // bytes per frame
    put16 (b, 16);                         // bits
    putTag (b, "data");
    put32 (b, dataBytes);

    // Frames are interleaved left then right.
    for (uint32_t i = 0; i < frames; ++i)
        for (const Mono* ch : { &s.left, &s.right })
            put16 (b, (int) std::lround (std::clamp ((*ch)[i], -1.0, 1.0) * 32767.0));

    std::ofstream file (path, std::ios::binary);
    file.write (b.data(), (std::streamsize) b.size());
    // Reports false if the file could not be opened or the write failed.
    return file.good();
}

// Each name becomes the WAV file name, and the session author loads these names. Each part's step
// count must divide evenly by bars: 16 per bar for sixteenths, 12 for the shuffle's triplets.
const std::vector<Loop> loops {
    { "groove-straight-1bar", 1, 0.0, {
        { Drum::kick,      "X... .... X.x. ...." },
        { Drum::snare,     ".... X... .... X..." },
        { Drum::closedHat, "x.o. x.o. x.o. x.o." } } },

    { "busy-sixteenths-1bar", 1, 0.0, {
        { Drum::kick,      "X..x ..X. .x.. X..." },
        { Drum::snare,     ".... X..g .g.. X.g." },
        { Drum::closedHat, "Xgxg Xgxg Xgxg Xg.g" },
        { Drum::openHat,   ".... .... .... ..o." } } },

    { "hats-and-perc-1bar", 1, 0.12, {
        { Drum::closedHat, "x..g x..g x..g x..g" },
        { Drum::openHat,   "..o. ..o. ..o. ..o." },
        { Drum::shaker,    "ogxg ogxg ogxg ogxg" },
        { Drum::rim,       "...x ..x. .x.. x..." },
        { Drum::clap,      ".... x... .... x..." },
        { Drum::tomHigh,   ".... ...o .... ..o." } } },

    { "four-on-the-floor-1bar", 1, 0.0, {
        { Drum::kick,      "X... x... X... x..." },
        { Drum::clap,      ".... X... .... X..." },
        { Drum::closedHat, "x..g x..g x..g x..g" },
        { Drum::openHat,   "..x. ..x. ..x. ..x." },
        { Drum::shaker,    "gogg gogg gogg gogg" } } },

    { "tom-groove-1bar", 1, 0.0, {
        { Drum::kick,      "X... ..x. ..X. ...." },
        { Drum::tomLow,    ".... x... .... ..x." },
        { Drum::tomMid,    "..x. ...x .x.. x..." },
        { Drum::tomHigh,   ".x.. .o.. ...x .o.." },
        { Drum::rim,       "x..x ..x. ..x. x..." },
        { Drum::shaker,    "ogxg ogxg ogxg ogxg" } } },

    { "groove-straight-2bar", 2, 0.0, {
        { Drum::kick,      "X... ..x. X.x. .... | X... ..x. X... ..x." },
        { Drum::snare,     ".... X..g ..g. X... | .... X..g .g.. X.gg" },
        { Drum::closedHat, "x.o. x.o. x.o. x... | x.o. x.o. x.o. x.o." },
        { Drum::openHat,   ".... .... .... ..o. | .... .... .... ...." } } },

    { "broken-beat-2bar", 2, 0.0, {
        { Drum::kick,      "X... ..x. ...x .... | ..x. X... .x.. ..x." },
        { Drum::snare,     ".... X..g .... ..X. | .... X... ..g. .X.." },
        { Drum::rim,       "..x. .... x... .... | .... ...x .... x..." },
        { Drum::closedHat, "x.xg x.x. xgx. x.xg | x.x. xgx. x.xg x.x." } } },

    { "half-time-2bar", 2, 0.0, {
        { Drum::kick,      "X... .... ..x. .... | X..x .... .... ..x." },
        { Drum::snare,     ".... .... X... .... | .... .... X... ...g" },
        { Drum::clap,      ".... .... o... .... | .... .... o... ...." },
        { Drum::rim,       ".... ..g. .... .g.. | ..g. .... .... .g.." },
        { Drum::closedHat, "x.o. x.o. x.o. x.o. | x.o. x.o. x.o. x.og" } } },

    { "shuffle-2bar", 2, 0.0, {
        { Drum::kick,      "X.. ..x X.. ... | X.. ..x X.x ..." },
        { Drum::snare,     "... X.. ... X.g | ..g X.. ... X.." },
        { Drum::closedHat, "x.o x.o x.o x.o | x.o x.o x.o x.o" } } },

    { "fills-4bar", 4, 0.0, {
        { Drum::kick,      "X... ..x. X... .... | X... ..x. X.x. .... | X... ..x. X... ..x. | X... ..x. X... ...x" },
        { Drum::snare,     ".... X... .... X... | .... X... .... Xgxx | .... X..g .... X... | .... X... xgxx ...." },
        { Drum::closedHat, ".... x.x. x.x. x.x. | x.x. x.x. x.x. .... | x.x. x.x. x.x. x.x. | x.x. x.x. .... ...." },
        { Drum::openHat,   "X... .... .... .... | .... .... .... .... | .... .... .... .... | .... .... .... ...." },
        { Drum::tomHigh,   ".... .... .... .... | .... .... .... .... | .... .... .... ..x. | .... .... .... Xx.." },
        { Drum::tomMid,    ".... .... .... .... | .... .... .... .... | .... .... .... ...x | .... .... .... ..x." },
        { Drum::tomLow,    ".... .... .... .... | .... .... .... .... | .... .... .... .... | .... .... .... ...X" } } },
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const std::filesystem::path folder (argv[1]);
    // This throws if the folder cannot be created, ending the run before any file is written.
    std::filesystem::create_directories (folder);

    auto write = [&folder] (const std::string& name, const Stereo& s)
    {
        // An existing file with the same name is overwritten.
        const auto path = folder / (name + ".wav");
        if (! writeWav (path, s))
        {
            std::fprintf (stderr, "could not write %s\n", path.string().c_str());
            std::exit (1);
        }
        std::printf ("%s: %zu frames\n", path.string().c_str(), s.left.size());
    };

    // Loops render in table order, then the kick. This order fixes which noise values each sound
    // receives.
    for (const auto& loop : loops)
        write (loop.name, render (loop));

    write ("kick-one-shot", renderKick());
    return 0;
}
