#!/usr/bin/env bash
# Team server on loopback: requests/s of GET /api/wifi/info beside nginx serving a small static
# file (both with "Connection: close"), as a ratio; p50/p99 of GET /api/wifi/snapshot with
# 5 000 records and of POST /api/wifi/mutate. One JSON line.
# Targets: at least 0.7 x nginx's rate; snapshot p99 under 100 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
DUREE=${KOVALI_DUREE_BANC:-5s}
SORTIE=build/banc-equipe
mkdir -p "$SORTIE"

SOURCES=(bench/equipe-serveur.cpp host/app/wifi_runtime.cpp host/platform/aleatoire.cpp host/platform/donnees_locales.cpp
  host/platform/comparaison.cpp host/commands/nettoyer_nom.cpp)
for f in host/team_server/*.cpp; do [[ $f == *enregistrement_equipe.cpp ]] || SOURCES+=("$f"); done
g++ -std=c++20 -O2 -DNDEBUG -Ihost "${SOURCES[@]}" -pthread -o "$SORTIE/equipe-serveur"

temp=$(mktemp -d)
serveur="" nginx_pid=""
nettoyer() {
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  exec 3>&- 2>/dev/null || true
  [[ -n "$serveur" ]] && wait "$serveur" 2>/dev/null
  rm -rf "$temp"
}
trap nettoyer EXIT

# The server keeps running while file descriptor 3 (its standard input) stays open.
mkfifo "$temp/entree"
"$SORTIE/equipe-serveur" 0 "$temp/etat" <"$temp/entree" >"$temp/pret" &
serveur=$!
exec 3>"$temp/entree"
for _ in $(seq 100); do grep -q PRET "$temp/pret" 2>/dev/null && break; sleep 0.1; done
read -r _ port jeton <"$temp/pret"
[[ -n "${jeton:-}" ]] || { echo "banc équipe : le serveur n'a pas démarré" >&2; exit 1; }

# nginx on a port of its own, from a temporary prefix.
port_nginx=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$temp/www"
printf '{"app_nom":"KOVALI","app_version":"1.2.0","mode_principal":true,"revision":1}' >"$temp/www/info.json"
cat >"$temp/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $temp/nginx.pid;
error_log $temp/nginx-erreurs.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $temp/corps; proxy_temp_path $temp/proxy; fastcgi_temp_path $temp/fcgi;
  uwsgi_temp_path $temp/uwsgi; scgi_temp_path $temp/scgi;
  server { listen 127.0.0.1:$port_nginx; root $temp/www; keepalive_timeout 0; }
}
CONF
/usr/sbin/nginx -p "$temp" -c "$temp/nginx.conf" 3>&- &
nginx_pid=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port_nginx/info.json" && break; sleep 0.1; done

mesure() { wrk -s bench/equipe-mesure.lua "$@" | grep '^{'; }
info=$(mesure -t2 -c16 -d"$DUREE" -H 'Connection: close' "http://127.0.0.1:$port/api/wifi/info")
nginx=$(mesure -t2 -c16 -d"$DUREE" -H 'Connection: close' "http://127.0.0.1:$port_nginx/info.json")
snapshot=$(mesure -t1 -c2 -d"$DUREE" -H 'Connection: close' -H "Authorization: Bearer $jeton" \
  "http://127.0.0.1:$port/api/wifi/snapshot")
# The mutation script builds each request; the figures come from the same done().
cat bench/equipe-mutation.lua bench/equipe-mesure.lua >"$temp/mutation.lua"
mutation=$(KOVALI_JETON_BANC="$jeton" wrk -s "$temp/mutation.lua" -t1 -c2 -d"$DUREE" \
  "http://127.0.0.1:$port/api/wifi/mutate" | grep '^{')
taille_snapshot=$(curl -s -H "Authorization: Bearer $jeton" "http://127.0.0.1:$port/api/wifi/snapshot" | wc -c)

python3 - "$info" "$nginx" "$snapshot" "$mutation" "$taille_snapshot" <<'PY'
import json, sys
info, nginx, snapshot, mutation = (json.loads(a) for a in sys.argv[1:5])
ms = lambda us: round(us / 1000, 2)
print(json.dumps({
    "banc": "equipe",
    "info_requetes_par_seconde": info["rps"],
    "nginx_requetes_par_seconde": nginx["rps"],
    "ratio_info_sur_nginx": round(info["rps"] / nginx["rps"], 3) if nginx["rps"] else None,
    "objectif_ratio_min": 0.7,
    "snapshot_5000_fiches_octets": int(sys.argv[5]),
    "snapshot_p50_ms": ms(snapshot["p50_us"]),
    "snapshot_p99_ms": ms(snapshot["p99_us"]),
    "objectif_snapshot_p99_ms_max": 100,
    "mutate_p50_ms": ms(mutation["p50_us"]),
    "mutate_p99_ms": ms(mutation["p99_us"]),
    "erreurs": info["erreurs"] + snapshot["erreurs"] + mutation["erreurs"],
}, ensure_ascii=False))
PY
