#!/usr/bin/env bash
# The owner's team console with 5 000 records and the team server running, no phone and no change:
# main-thread time the 2-second cycles add to the page, per cycle (target under 30 ms), and the snapshot bytes an
# idle cycle sends. One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/console-equipe-banc.mjs
