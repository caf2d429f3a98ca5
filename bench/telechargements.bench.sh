#!/usr/bin/env bash
# The owner's program with 900 downloads of its largest script held open, each read 1 KB every
# 3 seconds: its memory peak (target under 400 MB), a phone and the owner's bridge answered
# meanwhile. One JSON line. Every load goes to 127.0.0.1 and stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 bench/telechargements-banc.py
