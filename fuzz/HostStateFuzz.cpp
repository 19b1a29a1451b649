// A host state block as a host hands it back on restore.
#include "engine/KovraAudioProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    KovraAudioProcessor processor (false);
    processor.setStateInformation (data, (int) size);
    return 0;
}
