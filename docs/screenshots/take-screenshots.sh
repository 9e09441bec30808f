#!/usr/bin/env bash
# Retakes the screenshots in this folder: builds the window tests and runs the
# screenshot test under a virtual X display, writing its PNGs here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
build=$(PIVREL_BUILD=${PIVREL_BUILD:-build} bash scripts/build shell_ui_tests | tail -n 1)
PIVREL_SCREENSHOT_DIR="$here" xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$build/tests/shell/shell_ui_tests" --gtest_filter='ScreenshotTest.*'
