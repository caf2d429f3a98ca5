#!/usr/bin/env bash
# Team server on loopback: requests/s of GET /api/wifi/info beside nginx serving a small static
# file (both with "Connection: close"), as a ratio; p50/p99 of GET /api/wifi/snapshot with
# 5 000 records and of POST /api/wifi/mutate; p99 of GET /api/wifi/info while 1 100 dribbling
# connections and 16 slow readers are held (the server's send buffer made small, as a Wi-Fi
# link would); p99 of the owner's pull while 8 clients post 4 MB bodies. One JSON line.
# Targets: at least 1.0 x nginx's rate; snapshot p99 under 100 ms; both p99 under attack
# under 50 ms; each reported met or not, and the script fails when one is missed. Every load
# goes to 127.0.0.1 and stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
DUREE=${KOVALI_DUREE_BANC:-5s}
SORTIE=build/banc-equipe
mkdir -p "$SORTIE"

source host/team_server/sources.sh
SOURCES=(bench/equipe-serveur.cpp "${SOURCES_EQUIPE[@]}")
# Built again only when a source or a header changed.
if [[ ! -x "$SORTIE/equipe-serveur" || -n "$(find "${SOURCES[@]}" host/app host/platform host/team_server -name '*.?pp' \
      -newer "$SORTIE/equipe-serveur" -print -quit)" ]]; then
  g++ -std=c++20 -O2 -DNDEBUG -Ihost "${SOURCES[@]}" -pthread -lz -o "$SORTIE/equipe-serveur"
fi
# The machine is shared: its load average is printed beside the figures.
charge() { cut -d' ' -f1 /proc/loadavg; }
charge_debut=$(charge)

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

# Under attack, on a second server whose send buffers are small (so that the kernel does not
# absorb what slow readers leave unread): dribblers and slow readers held while a normal phone
# asks for the info, then large bodies posted while the owner's console pulls.
mkfifo "$temp/entree-attaque"
"$SORTIE/equipe-serveur" 0 "$temp/etat-attaque" 4096 <"$temp/entree-attaque" >"$temp/pret-attaque" &
serveur_attaque=$!
exec 5>"$temp/entree-attaque"
for _ in $(seq 100); do grep -q PRET "$temp/pret-attaque" 2>/dev/null && break; sleep 0.1; done
read -r _ port_attaque _ <"$temp/pret-attaque"
python3 bench/equipe-attaque.py egrenage "$port_attaque" 14 1100 16 >"$temp/egrenage.json" &
attaque=$!
sleep 4
info_attaque=$(mesure -t1 -c2 -d"$DUREE" -H 'Connection: close' "http://127.0.0.1:$port_attaque/api/wifi/info")
wait "$attaque"
python3 bench/equipe-attaque.py corps "$port_attaque" 8 8 >"$temp/corps.json" &
attaque=$!
sleep 1
echo "tirer 200" >&5
for _ in $(seq 600); do [[ $(wc -l <"$temp/pret-attaque") -ge 2 ]] && break; sleep 0.1; done
tirage=$(sed -n 2p "$temp/pret-attaque")
wait "$attaque"
exec 5>&-
wait "$serveur_attaque"

python3 - "$info" "$nginx" "$snapshot" "$mutation" "$taille_snapshot" "$info_attaque" "$tirage" \
  "$(cat "$temp/egrenage.json")" "$(cat "$temp/corps.json")" "$charge_debut" "$(charge)" <<'PY'
import json, sys
info, nginx, snapshot, mutation = (json.loads(a) for a in sys.argv[1:5])
info_attaque, tirage, egrenage, corps = (json.loads(a) for a in sys.argv[6:10])
ms = lambda us: round(us / 1000, 2)
ratio = round(info["rps"] / nginx["rps"], 3) if nginx["rps"] else None
cibles = {
    "cible_ratio_atteinte": ratio is not None and ratio >= 1.0,
    "cible_snapshot_atteinte": ms(snapshot["p99_us"]) < 100,
    "cible_info_sous_attaque_atteinte": ms(info_attaque["p99_us"]) < 50 and info_attaque["requetes"] > 0,
    "cible_tirage_atteinte": ms(tirage["p99_us"]) < 50,
}
print(json.dumps({
    "banc": "equipe",
    "info_requetes_par_seconde": info["rps"],
    "nginx_requetes_par_seconde": nginx["rps"],
    "ratio_info_sur_nginx": ratio,
    "objectif_ratio_min": 1.0,
    "snapshot_5000_fiches_octets": int(sys.argv[5]),
    "snapshot_p50_ms": ms(snapshot["p50_us"]),
    "snapshot_p99_ms": ms(snapshot["p99_us"]),
    "objectif_snapshot_p99_ms_max": 100,
    "mutate_p50_ms": ms(mutation["p50_us"]),
    "mutate_p99_ms": ms(mutation["p99_us"]),
    "info_sous_attaque_p99_ms": ms(info_attaque["p99_us"]),
    "info_sous_attaque_requetes": info_attaque["requetes"],
    "attaque_connexions_egrenees": egrenage["connexions"],
    "attaque_lecteurs_lents": egrenage["lecteurs_lents"],
    "objectif_info_sous_attaque_p99_ms_max": 50,
    "tirage_sous_gros_corps_p99_ms": ms(tirage["p99_us"]),
    "tirage_sous_gros_corps_p50_ms": ms(tirage["p50_us"]),
    "gros_corps_envoyes": corps["envois"],
    "objectif_tirage_p99_ms_max": 50,
    "erreurs": info["erreurs"] + snapshot["erreurs"] + mutation["erreurs"],
    "erreurs_sous_attaque": info_attaque["erreurs"],
    "charge_machine_1min_debut": float(sys.argv[10]),
    "charge_machine_1min_fin": float(sys.argv[11]),
    **cibles,
    "cibles_atteintes": all(cibles.values()),
}, ensure_ascii=False))
sys.exit(0 if all(cibles.values()) else 1)
PY
