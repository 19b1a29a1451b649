#!/usr/bin/env bash
# Runs a command on an X display: the current one when set, otherwise a private
# virtual one that lives as long as the command.
set -euo pipefail

if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi

exec xvfb-run --auto-servernum --server-args="-screen 0 2560x1600x24 -nolisten tcp" "$@"
