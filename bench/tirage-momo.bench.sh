#!/usr/bin/env bash
# The draw of 500 turns written in one transaction, and 2 000 pasted payments read and matched against 500 members and 50 000 receipts, in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/tirage-momo-banc.mjs
