#!/usr/bin/env bash
# Builds the app and plays the demo session headless: prints the engine log and the closing line.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release
exec build/storybook play tests/sessions/demo.session "$@"
