#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** A session reaches the processor in two forms: the plain document a "save" writes, and the
    same document wrapped in the host-state block ("VC2!", a length, the text). Both load paths
    read both forms, and a file that is neither is refused with a sentence saying what it is. */
namespace kovra
{
/** The session text of either form; other text comes back as it is, for the reader to refuse.
    Nothing for binary data (a zero byte, or bytes that are no UTF-8), which as text would be cut
    at its first zero byte and read as something it is not. */
std::optional<juce::String> sessionTextOf (const void* data, size_t sizeInBytes);

/** Why bytes that are no text at all were refused. */
extern const char* const binaryDataMessage;

/** Why text that is not a readable session was refused, naming what it is. */
juce::String notASessionMessage (const juce::String& text);
} // namespace kovra
