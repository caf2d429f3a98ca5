#!/usr/bin/env bash
# The members' list from 50 000 contributions and 500 members, in Chromium: the list as the screen opens it, the first visit, and a save.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/membres-banc.mjs
