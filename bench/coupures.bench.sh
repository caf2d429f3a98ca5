#!/usr/bin/env bash
# Power cuts: a long campaign on the power-cut file system (goal: 300 cuts, nothing acknowledged
# lost or duplicated, no unreadable file), then the phones' and the owner's save times with and
# without the folder fsync. One JSON line, `coupures`.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/coupures-campagne.mjs --banc --coupures 300 --duree-max-s 5400
