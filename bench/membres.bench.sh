#!/usr/bin/env bash
# Members' list from 50 000 contributions and 500 members, in Chromium, on the browser's own IndexedDB.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/membres-banc.mjs
