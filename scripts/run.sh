#!/usr/bin/env bash
# Sets up, builds and starts the main program from the install folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/dist/Movarin.exe "$@"
