#!/usr/bin/env bash
# Builds the standalone program and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$KOVRA_ROOT/scripts/install-deps.sh"
kovra_build "$KOVRA_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -- Kovra_Standalone

exec "$KOVRA_ROOT/build/release/Kovra_artefacts/Release/Standalone/Kovra"
