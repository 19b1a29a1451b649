#!/usr/bin/env bash
# Runs a command on a private virtual display that a window manager (openbox) manages, as a
# desktop does: it stacks, activates and focuses the windows. A bare virtual display has none,
# so what the program's windows do there is not what a user sees.
set -euo pipefail

# First on a display of its own: with-display.sh starts one when none is set.
if [[ "${1:-}" != --managed ]]; then
    exec env -u DISPLAY bash "$(dirname "${BASH_SOURCE[0]}")/with-display.sh" bash "${BASH_SOURCE[0]}" --managed "$@"
fi
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The window manager's own files go to a folder of this run, not to the user's.
state=$(mktemp -d)
XDG_CONFIG_HOME="$state" XDG_CACHE_HOME="$state" openbox --sm-disable &
manager=$!
finish() {
    kovra_end_command
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    rm -rf "$state"
}
trap finish EXIT
kovra_exit_on_signals

# Ready once it announces itself on the root window.
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do
    if ! kill -0 "$manager" 2>/dev/null; then
        echo "openbox did not start" >&2
        exit 1
    fi
    sleep 0.1
done

kovra_run "$@"
