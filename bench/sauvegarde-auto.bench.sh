#!/usr/bin/env bash
# One automatic backup of 10 000 records in Chromium (read, seal, hand to the host), then the host's
# durable write of that file through browser mode's bridge.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/sauvegarde-auto-banc.mjs
