#!/usr/bin/env bash
# The module workspace in Chromium with 10 000 records in module1: opening the module and one
# keystroke in the search box, each up to the frame that shows the list. One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/espace-banc.mjs
