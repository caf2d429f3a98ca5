#!/usr/bin/env bash
# A collaborator's phone with 5 000 records in the snapshot: bytes an idle phone receives per minute
# (target under 20 KB), and the time from a save on the phone to the record on the owner's list
# (p50, p95; target p95 under 3 s). One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/telephone-banc.mjs
