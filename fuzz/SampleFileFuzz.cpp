// A sample file as the user drops it on a slot: the bytes go to a file of this process's own,
// since the loader reads files, not memory.
#include "engine/KovraAudioProcessor.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("kovra-fuzz-" + juce::String (getpid()) + ".wav");

    if (! file.replaceWithData (data, size))
        return 0;

    KovraAudioProcessor processor (false);
    processor.loadSlot (0, file, false);
    return 0;
}
