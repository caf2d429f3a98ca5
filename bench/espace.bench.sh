#!/usr/bin/env bash
# The module workspace in Chromium with 10 000 and 50 000 records in module1: first rows on screen
# when the module opens, the whole list loaded, and one keystroke in the search box, each up to the
# frame that shows it. One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/espace-banc.mjs
