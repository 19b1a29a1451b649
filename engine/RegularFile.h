#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

namespace kovra
{
/** True for a regular file only: a FIFO or device node passes existsAsFile() but blocks its reader. */
inline bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
}
} // namespace kovra
