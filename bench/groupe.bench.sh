#!/usr/bin/env bash
# A group at a meeting: 50 simulated phones (half over a link paced at Wi-Fi speed) against the
# owner's program and console with 5 000 records for 3 minutes, then one idle minute. Save p99
# (target under 100 ms), phone save to the owner's stored copy p95 (under 3 s), the owner page's
# main thread per cycle (under 30 ms), network bytes per idle minute. One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/groupe-banc.mjs
