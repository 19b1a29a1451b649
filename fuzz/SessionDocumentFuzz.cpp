// Text from outside: the document check on its own, then the session reader that a session
// file or "Load preset..." goes through.
#include "engine/DocumentText.h"
#include "engine/KovraAudioProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    kovra::checkDocumentText (text);

    KovraAudioProcessor processor (false);
    processor.loadSessionDocument (text);
    return 0;
}
