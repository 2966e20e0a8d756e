#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it beside the sample login page.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset linux-release
cmake --build --preset linux-release
exec build/release/bin/Quillbeck
