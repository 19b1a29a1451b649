/*
 * Runs the benchmarks chosen on the command line inside a live JUCE GUI framework; unrecognised
 * arguments exit with 1.
 */
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // Made only after the arguments pass, and kept until main returns, so every benchmark runs
    // with the framework initialised.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
