#!/usr/bin/env bash
# Builds the HTTP core's fuzz targets (the team routes, the owner's bridge routes, and the
# snapshot and change application) with clang's libFuzzer and runs each for a few seconds.
# Usage: host/fuzz/equipe_fuzz.sh [seconds per target] (default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
SECONDES=${1:-5}
SORTIE=build/fuzz-equipe
mkdir -p "$SORTIE"
source host/team_server/sources.sh
# The bridge adds browser mode's routes and the command table they call.
SOURCES_PONT=(host/browser_mode/aiguillage.cpp host/browser_mode/http.cpp host/browser_mode/serveur_navigateur.cpp
  host/commands/table_commandes.cpp host/commands/services_fichiers.cpp host/commands/sauvegardes_auto.cpp host/commands/base64.cpp
  host/team_server/enregistrement_equipe.cpp host/app/interface_embarquee.cpp host/platform/dossiers.cpp
  host/platform/lancement.cpp)
DRAPEAUX=(-std=c++20 -O1 -g -Ihost -fsanitize=address,undefined -fno-sanitize-recover=undefined)

# The sources are compiled once for every target, and again only when changed.
compiler() {
  local -n sortie=$1
  shift
  local f objet
  for f in "$@"; do
    objet="$SORTIE/$(basename "${f%.cpp}").o"
    if [[ ! -f "$objet" || "$f" -nt "$objet" || -n "$(find host/team_server host/app host/platform host/commands \
          host/browser_mode -name '*.hpp' -newer "$objet" -print -quit)" ]]; then
      clang++ "${DRAPEAUX[@]}" -fsanitize=fuzzer-no-link -c "$f" -o "$objet"
    fi
    sortie+=("$objet")
  done
}
OBJETS=()
compiler OBJETS "${SOURCES_EQUIPE[@]}"
OBJETS_PONT=()
compiler OBJETS_PONT "${SOURCES_PONT[@]}"

graines() {  # a few valid inputs so that a short run starts from real requests
  local dossier=$1
  mkdir -p "$dossier"
  case $2 in
    equipe_requete)
      printf '\x07GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' >"$dossier/info"
      printf '\x03POST /api/wifi/login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 64\r\n\r\n{"identifiant":"awa","pin_hash_hex":"p","nouveau_sel_hex":"s"}' >"$dossier/login"
      printf '\x10POST /api/wifi/rejoindre HTTP/1.1\r\nhost: [::1]:80\r\ncontent-length: +15\r\n\r\n{"code":"111111"}' >"$dossier/rejoindre"
      printf '\x05GET /rejoindre-equipe%%2Fx?invite=1 HTTP/1.1\r\nHost: 10.0.0.2:47820\r\nAuthorization: bearer abc\r\n\r\n' >"$dossier/page"
      ;;
    pont_requete)
      local jeton=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
      local corps='{"commande":"echo","arguments":{"texte":"é"}}'
      printf '\x09POST /__hote/invoke HTTP/1.1\r\nHost: 127.0.0.1:47819\r\nOrigin: http://127.0.0.1:47819\r\nX-Kovali-Jeton: %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s' \
        "$jeton" "$(printf %s "$corps" | wc -c)" "$corps" >"$dossier/invoke"
      printf '\x11GET /?jeton=%s HTTP/1.1\r\nHost: localhost:47819\r\n\r\n' "$jeton" >"$dossier/jeton"
      printf '\x20GET /app.js HTTP/1.1\r\nHost: 127.0.0.1:47819\r\nCookie: kovali_jeton_47819=%s\r\n\r\n' "$jeton" >"$dossier/page"
      printf '\x02POST /__hote/invoke HTTP/1.1\r\nHost: 127.0.0.1:47819\r\nContent-Length: 99999999\r\n\r\n{' >"$dossier/sans-jeton"
      ;;
    equipe_echange)
      printf '{"tables":{"module1":[{"id":"f1","version_enregistrement":3}]},"tombstones":[]}\n{"type":"upsert","table":"module1","op_uuid":"a","base_version":2,"record":{"id":"f1"}}\n{"type":"delete","table":"module1","op_uuid":"b","id":"f1"}\n{"type":"upsert","table":"module1","op_uuid":"a","record":{"id":"f1"}}\n' >"$dossier/suite"
      ;;
  esac
}

for cible in equipe_requete pont_requete equipe_echange; do
  objets_cible=("${OBJETS[@]}")
  [[ $cible == pont_* ]] && objets_cible+=("${OBJETS_PONT[@]}")
  clang++ "${DRAPEAUX[@]}" -fsanitize=fuzzer "host/fuzz/${cible}_fuzz.cpp" "${objets_cible[@]}" \
    -lz -lbrotlidec -o "$SORTIE/${cible}_fuzz"
  corpus="$SORTIE/corpus-$cible"
  graines "$corpus" "$cible"
  journal="$SORTIE/$cible.log"
  if ! "$SORTIE/${cible}_fuzz" -max_total_time="$SECONDES" -max_len=8192 -timeout=10 \
      -artifact_prefix="$SORTIE/" -print_final_stats=0 "$corpus" >"$journal" 2>&1; then
    tail -n 40 "$journal" >&2
    echo "fuzz cœur HTTP : la cible $cible a trouvé une faute (voir $journal)" >&2
    exit 1
  fi
  echo "fuzz cœur HTTP : $cible, $(grep -oE '^#[0-9]+' "$journal" | tail -n 1 | tr -d '#') exécutions sans faute"
done
