#pragma once

#include "engine/ScopeBuffer.h"

/** The tests' way to the scope ring's words: to check what a reset or a push left there, and
    to stand in for a writer caught half way through an entry or a block. */
struct ScopeBufferProbe
{
    template <typename Buffer> static auto& written (Buffer& s) noexcept { return s.written; }
    template <typename Buffer> static auto& generation (Buffer& s) noexcept { return s.generation; }
    template <typename Buffer> static auto& blockSeq (Buffer& s) noexcept { return s.blockSeq; }
    template <typename Buffer> static auto& blockEntries (Buffer& s) noexcept { return s.blockEntries; }
    template <typename Buffer> static auto& blockTime (Buffer& s) noexcept { return s.blockTime; }
    template <typename Buffer> static auto& blockSeconds (Buffer& s) noexcept { return s.blockSeconds; }
    template <typename Buffer> static auto& entrySeq (Buffer& s) noexcept { return s.entrySeq; }
    template <typename Buffer> static auto& entryCount (Buffer& s) noexcept { return s.entryCount; }
    template <typename Buffer> static auto& samplesPerEntry (Buffer& s) noexcept { return s.samplesPerEntry; }
};
