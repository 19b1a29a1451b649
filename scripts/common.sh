# Shared by the entry scripts; sourced, not run.

KOVRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KOVRA_JOBS="${KOVRA_JOBS:-$(nproc)}"

# kovra_build <build dir> <cmake configure options...> -- <targets...>
# Configures with Ninja when the folder is new or was configured with other options, then
# builds the targets, or everything when none are named. A configured folder is left to Ninja,
# which runs CMake again by itself when a build file changes or a source file is added; so a
# second run with nothing changed builds nothing.
kovra_build() {
    local dir="$1"
    shift
    local options=()
    while [[ $# -gt 0 && "$1" != "--" ]]; do
        options+=("$1")
        shift
    done
    [[ $# -gt 0 ]] && shift

    local targets=()
    if [[ $# -gt 0 ]]; then
        targets=(--target "$@")
    fi

    local stamp="$dir/kovra-configure-options"
    local wanted
    wanted="$(printf '%s\n' "$KOVRA_ROOT" "${options[@]}")"
    if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$wanted" ]]; then
        cmake -S "$KOVRA_ROOT" -B "$dir" -G Ninja "${options[@]}"
        printf '%s\n' "$wanted" > "$stamp"
    fi
    cmake --build "$dir" --parallel "$KOVRA_JOBS" "${targets[@]}"
}

# kovra_run <command...>
# Runs a command and returns its status, in the background so that the calling script's traps
# run when a signal comes rather than when the command ends: the script's exit trap then ends
# the command with kovra_end_command. The command keeps the script's standard input.
kovra_command=
kovra_run() {
    "$@" <&0 &
    kovra_command=$!
    local status=0
    wait "$kovra_command" || status=$?
    kovra_command=
    return "$status"
}

kovra_end_command() {
    if [[ -n "$kovra_command" ]]; then
        kill "$kovra_command" 2>/dev/null || true
    fi
}

# A hang-up, an interrupt or a termination ends the script through its exit trap.
kovra_exit_on_signals() {
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
