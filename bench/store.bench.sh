#!/usr/bin/env bash
# Journalled upserts per second and verification of a 100 000-entry journal, in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/store-banc.mjs
