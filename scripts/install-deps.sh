#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Touches the
# package lists only when something is missing, so a re-run on a ready machine is instant.
set -euo pipefail

packages=(
    juce-modules-source   # the framework, with the X11, ALSA and font development packages it builds against
    cmake
    ninja-build
    g++
    pkg-config
    libgtest-dev
    libbenchmark-dev
    xvfb                  # a virtual display for the window and host tests
    xauth
    openbox               # a window manager on the virtual display, for the stacking and focus tests
    x11-utils             # xprop: the window-manager script waits for openbox to announce itself
    libxtst-dev           # input through the X server in the window-manager tests
    fonts-dejavu-core
    clang                 # the fuzz targets: clang 14 and its libFuzzer runtime
    libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "Missing packages (${missing[*]}); run as root or install sudo." >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
