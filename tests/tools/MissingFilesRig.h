#pragma once

#include "tests/support/WindowRig.h"
#include "tools/MissingFileSearch.h"
#include "tools/MissingFilesPanel.h"

namespace kovra::test
{
/** Waits until the panel's search has finished and the panel has shown its results. */
inline bool waitForSearch (const MissingFilesPanel& panel, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        pumpMessages (10);
        if (panel.getSearch() != nullptr && panel.getSearch()->finished.load())
        {
            pumpMessages (150); // the panel's 100 ms poll shows the results
            return true;
        }
    }
    return false;
}
} // namespace kovra::test
