#pragma once

#include "tests/support/WindowRig.h"
#include "tools/MissingFileSearch.h"
#include "tools/MissingFilesPanel.h"

namespace kovra::test
{
/** Waits until the panel's search has finished and the panel shows its outcome: how many files
    matched, or that the search was cancelled. The panel looks at the search on a timer, which
    runs late on a loaded machine. */
inline bool waitForSearch (const MissingFilesPanel& panel, int timeoutMs = 20000)
{
    return pumpMessagesUntil ([&panel]
                              {
                                  const auto shown = panel.getStatusLabel().getText();
                                  return panel.getSearch() != nullptr && panel.getSearch()->finished.load()
                                         && (shown.endsWith (" matched. Review your choices, then click Relink.")
                                             || shown == "Search cancelled. No paths changed.");
                              },
                              timeoutMs);
}
} // namespace kovra::test
