#!/usr/bin/env bash
# Encrypted backup export and restore, and a sync package import, with 10 000 records, in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/sauvegarde-banc.mjs
