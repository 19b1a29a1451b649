#!/usr/bin/env bash
# Runs a command on an X display: the current one when set, otherwise a private
# virtual one that lives as long as the command. Exits with the command's status.
set -euo pipefail

if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The server picks a free display number itself and tells it once it takes connections
# (-displayfd). A number chosen before the server starts, as xvfb-run --auto-servernum chooses
# it, can be taken at the same moment by another server starting beside this one.
#
# No access cookie: the server listens on its local socket only, and the display holds nothing
# but the windows of a test run, so every local client may connect, as the test processes,
# the window manager and xprop must. The server's messages go to a file, shown when it does not
# start: it reports every number it finds taken on its way to a free one.
folder=$(mktemp -d)
server=
finish() {
    kovra_end_command
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap finish EXIT
kovra_exit_on_signals

mkfifo "$folder/number"
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$folder/number" 2>"$folder/server.log" &
server=$!
if ! read -r -t 60 number <"$folder/number" || [[ -z "$number" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
fi
export DISPLAY=":$number"

kovra_run "$@"
