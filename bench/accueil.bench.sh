#!/usr/bin/env bash
# Home screen counts with 10 000 records in module1, in Chromium, on the browser's own IndexedDB.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/accueil-banc.mjs
