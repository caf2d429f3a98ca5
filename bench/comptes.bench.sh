#!/usr/bin/env bash
# PBKDF2 600 000 iterations in Chromium (WebCrypto and the worker fallback) against openssl.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/comptes-banc.mjs
