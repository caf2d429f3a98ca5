#!/usr/bin/env bash
# A4 documents in Chromium: first PDF, lists of 100 and 1 000 records, start-up and PDF chunk sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/documents-banc.mjs
