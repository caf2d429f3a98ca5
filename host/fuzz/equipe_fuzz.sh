#!/usr/bin/env bash
# Builds the team server's fuzz targets with clang's libFuzzer and runs each for a few seconds.
# Usage: host/fuzz/equipe_fuzz.sh [seconds per target] (default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
SECONDES=${1:-5}
SORTIE=build/fuzz-equipe
mkdir -p "$SORTIE"
source host/team_server/sources.sh
SOURCES=("${SOURCES_EQUIPE[@]}")
DRAPEAUX=(-std=c++20 -O1 -g -Ihost -fsanitize=address,undefined -fno-sanitize-recover=undefined)

# The server's sources are compiled once for both targets, and again only when changed.
OBJETS=()
for f in "${SOURCES[@]}"; do
  objet="$SORTIE/$(basename "${f%.cpp}").o"
  if [[ ! -f "$objet" || "$f" -nt "$objet" || -n "$(find host/team_server host/app host/platform -name '*.hpp' -newer "$objet" -print -quit)" ]]; then
    clang++ "${DRAPEAUX[@]}" -fsanitize=fuzzer-no-link -c "$f" -o "$objet"
  fi
  OBJETS+=("$objet")
done

graines() {  # a few valid inputs so that a short run starts from real requests
  local dossier=$1
  mkdir -p "$dossier"
  case $2 in
    requete)
      printf '\x07GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' >"$dossier/info"
      printf '\x03POST /api/wifi/login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 64\r\n\r\n{"identifiant":"awa","pin_hash_hex":"p","nouveau_sel_hex":"s"}' >"$dossier/login"
      printf '\x10POST /api/wifi/rejoindre HTTP/1.1\r\nhost: [::1]:80\r\ncontent-length: +15\r\n\r\n{"code":"111111"}' >"$dossier/rejoindre"
      printf '\x05GET /rejoindre-equipe%%2Fx?invite=1 HTTP/1.1\r\nHost: 10.0.0.2:47820\r\nAuthorization: bearer abc\r\n\r\n' >"$dossier/page"
      ;;
    echange)
      printf '{"tables":{"module1":[{"id":"f1","version_enregistrement":3}]},"tombstones":[]}\n{"type":"upsert","table":"module1","op_uuid":"a","base_version":2,"record":{"id":"f1"}}\n{"type":"delete","table":"module1","op_uuid":"b","id":"f1"}\n{"type":"upsert","table":"module1","op_uuid":"a","record":{"id":"f1"}}\n' >"$dossier/suite"
      ;;
  esac
}

for cible in requete echange; do
  clang++ "${DRAPEAUX[@]}" -fsanitize=fuzzer "host/fuzz/equipe_${cible}_fuzz.cpp" "${OBJETS[@]}" \
    -lz -o "$SORTIE/equipe_${cible}_fuzz"
  corpus="$SORTIE/corpus-$cible"
  graines "$corpus" "$cible"
  journal="$SORTIE/$cible.log"
  if ! "$SORTIE/equipe_${cible}_fuzz" -max_total_time="$SECONDES" -max_len=8192 -timeout=10 \
      -artifact_prefix="$SORTIE/" -print_final_stats=0 "$corpus" >"$journal" 2>&1; then
    tail -n 40 "$journal" >&2
    echo "fuzz équipe : la cible $cible a trouvé une faute (voir $journal)" >&2
    exit 1
  fi
  echo "fuzz équipe : $cible, $(grep -oE '^#[0-9]+' "$journal" | tail -n 1 | tr -d '#') exécutions sans faute"
done
