# Shared by the entry scripts; sourced, not run.

KOVRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KOVRA_JOBS="$(nproc)"

# kovra_build <build dir> <cmake configure options...> -- <targets...>
# Configures with Ninja (again, so added source files are picked up) and builds the targets,
# or everything when none are named.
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

    cmake -S "$KOVRA_ROOT" -B "$dir" -G Ninja "${options[@]}"
    cmake --build "$dir" --parallel "$KOVRA_JOBS" "${targets[@]}"
}
