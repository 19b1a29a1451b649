#!/usr/bin/env bash
# Runs a command on a private virtual display that a window manager (openbox) manages, as a
# desktop does: it stacks, activates and focuses the windows. A bare virtual display has none,
# so what the program's windows do there is not what a user sees.
set -euo pipefail

if [[ "${1:-}" != --managed ]]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 2560x1600x24 -nolisten tcp" "$0" --managed "$@"
fi
shift

# The window manager's own files go to a folder of this run, not to the user's.
state=$(mktemp -d)
XDG_CONFIG_HOME="$state" XDG_CACHE_HOME="$state" openbox --sm-disable &
manager=$!
trap 'kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null; rm -rf "$state"' EXIT

# Ready once it announces itself on the root window.
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do
    if ! kill -0 "$manager" 2>/dev/null; then
        echo "openbox did not start" >&2
        exit 1
    fi
    sleep 0.1
done

"$@"
