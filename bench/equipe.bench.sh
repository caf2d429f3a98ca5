#!/usr/bin/env bash
# Team server on loopback: requests/s of GET /api/wifi/info beside nginx serving a small static
# file (both with "Connection: close"), as a ratio; p50/p99 of GET /api/wifi/snapshot with
# 5 000 records and of POST /api/wifi/mutate; p99 of GET /api/wifi/info while 1 100 dribbling
# connections and 16 slow readers are held (the server's send buffer made small, as a Wi-Fi
# link would); p99 of the owner's pull while 8 clients post 4 MB bodies; p99 of a phone's join
# while 20 connections dribble 4 MiB bodies; p99 of a save with 10 000 changes queued and never
# pulled. One JSON line. Targets: at least 1.0 x nginx's rate; snapshot p99 under 100 ms; the
# three p99 under attack under 50 ms; a save with the full queue under 20 ms; each reported met
# or not, and the script fails when one is missed. Every load goes to 127.0.0.1 and stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
DUREE=${KOVALI_DUREE_BANC:-5s}
SECONDES=${DUREE%s}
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

# nginx on a port of its own, from a temporary prefix. Its worker runs as another user: the
# folder must be readable to it, or it answers every request 403 and the ratio means nothing.
port_nginx=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
chmod 755 "$temp"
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
curl -sf -o /dev/null "http://127.0.0.1:$port_nginx/info.json" || { echo "banc équipe : nginx ne sert pas le fichier" >&2; exit 1; }

mesure() { wrk -s bench/equipe-mesure.lua "$@" | grep '^{'; }
# CPU time (user + system, in clock ticks) of processes and their threads, so that the cost of
# a request is known whatever else the shared machine runs meanwhile.
ticks() { local t=0 p; for p in "$@"; do t=$((t + $(cut -d')' -f2 "/proc/$p/stat" | awk '{print $12 + $13}'))); done; echo "$t"; }
processus_nginx=("$nginx_pid" $(pgrep -P "$nginx_pid"))
cpu_serveur=$(ticks "$serveur")
info=$(mesure -t2 -c16 -d"$DUREE" -H 'Connection: close' "http://127.0.0.1:$port/api/wifi/info")
cpu_serveur=$(($(ticks "$serveur") - cpu_serveur))
cpu_nginx=$(ticks "${processus_nginx[@]}")
nginx=$(mesure -t2 -c16 -d"$DUREE" -H 'Connection: close' "http://127.0.0.1:$port_nginx/info.json")
cpu_nginx=$(($(ticks "${processus_nginx[@]}") - cpu_nginx))
snapshot=$(mesure -t1 -c2 -d"$DUREE" -H 'Connection: close' -H "Authorization: Bearer $jeton" \
  "http://127.0.0.1:$port/api/wifi/snapshot")
# The mutation script builds each request; the figures come from the same done().
cat bench/equipe-mutation.lua bench/equipe-mesure.lua >"$temp/mutation.lua"
cpu_mutation=$(ticks "$serveur")
mutation=$(KOVALI_JETON_BANC="$jeton" wrk -s "$temp/mutation.lua" -t1 -c2 -d"$DUREE" \
  "http://127.0.0.1:$port/api/wifi/mutate" | grep '^{')
cpu_mutation=$(($(ticks "$serveur") - cpu_mutation))
taille_snapshot=$(curl -s -H "Authorization: Bearer $jeton" "http://127.0.0.1:$port/api/wifi/snapshot" | wc -c)

# A phone joining (POST /api/wifi/rejoindre, answered 200) while 20 connections from four other
# devices each announce a 4 MiB sign-in body and send one byte of it every 3 seconds.
python3 bench/equipe-attaque.py corps-egrenes "$port" $((SECONDES + 8)) 20 4 >"$temp/corps-egrenes.json" &
attaque=$!
sleep 4
cat bench/equipe-rejoindre.lua bench/equipe-mesure.lua >"$temp/rejoindre.lua"
rejoindre=$(wrk -s "$temp/rejoindre.lua" -t1 -c2 -d"$DUREE" "http://127.0.0.1:$port/api/wifi/rejoindre" | grep '^{')
wait "$attaque"

# Saves with 10 000 changes queued and never pulled (the owner's window closed), on a server of
# their own: the queue is filled through the same route, then saves are timed.
mkfifo "$temp/entree-file"
"$SORTIE/equipe-serveur" 0 "$temp/etat-file" <"$temp/entree-file" >"$temp/pret-file" &
serveur_file=$!
exec 6>"$temp/entree-file"
for _ in $(seq 100); do grep -q PRET "$temp/pret-file" 2>/dev/null && break; sleep 0.1; done
read -r _ port_file jeton_file <"$temp/pret-file"
python3 bench/equipe-remplir.py "$port_file" "$jeton_file" 10000 >/dev/null
echo file >&6
for _ in $(seq 100); do [[ $(wc -l <"$temp/pret-file") -ge 2 ]] && break; sleep 0.1; done
file_avant=$(sed -n 2p "$temp/pret-file")
cpu_mutation_file=$(ticks "$serveur_file")
mutation_file=$(KOVALI_JETON_BANC="$jeton_file" KOVALI_BANC_SERIE=mesure wrk -s "$temp/mutation.lua" -t1 -c2 -d"$DUREE" \
  "http://127.0.0.1:$port_file/api/wifi/mutate" | grep '^{')
cpu_mutation_file=$(($(ticks "$serveur_file") - cpu_mutation_file))
exec 6>&-
wait "$serveur_file"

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
  "$(cat "$temp/egrenage.json")" "$(cat "$temp/corps.json")" "$charge_debut" "$(charge)" \
  "$rejoindre" "$(cat "$temp/corps-egrenes.json")" "$file_avant" "$mutation_file" "$cpu_serveur" "$cpu_nginx" \
  "$(getconf CLK_TCK)" "$cpu_mutation" "$cpu_mutation_file" <<'PY'
import json, sys
info, nginx, snapshot, mutation = (json.loads(a) for a in sys.argv[1:5])
info_attaque, tirage, egrenage, corps = (json.loads(a) for a in sys.argv[6:10])
rejoindre, corps_egrenes, file_avant, mutation_file = (json.loads(a) for a in sys.argv[12:16])
cpu_serveur, cpu_nginx, tck, cpu_mutation, cpu_mutation_file = (int(a) for a in sys.argv[16:21])
ms = lambda us: round(us / 1000, 2)
cpu_us = lambda ticks, n: round(ticks * 1e6 / tck / n, 1) if n else None
ratio = round(info["rps"] / nginx["rps"], 3) if nginx["rps"] else None
cibles = {
    "cible_ratio_atteinte": ratio is not None and ratio >= 1.0 and nginx["erreurs"] == 0,
    "cible_snapshot_atteinte": ms(snapshot["p99_us"]) < 100,
    "cible_info_sous_attaque_atteinte": ms(info_attaque["p99_us"]) < 50 and info_attaque["requetes"] > 0,
    "cible_tirage_atteinte": ms(tirage["p99_us"]) < 50,
    "cible_rejoindre_sous_corps_egrenes_atteinte":
        ms(rejoindre["p99_us"]) < 50 and rejoindre["requetes"] > 0 and rejoindre["erreurs"] == 0,
    "cible_mutate_file_pleine_atteinte":
        ms(mutation_file["p99_us"]) < 20 and file_avant["en_file"] >= 10000 and mutation_file["erreurs"] == 0,
}
print(json.dumps({
    "banc": "equipe",
    "info_requetes_par_seconde": info["rps"],
    "nginx_requetes_par_seconde": nginx["rps"],
    "ratio_info_sur_nginx": ratio,
    "objectif_ratio_min": 1.0,
    "nginx_erreurs": nginx["erreurs"],
    "info_cpu_us_par_requete": cpu_us(cpu_serveur, info["requetes"]),
    "nginx_cpu_us_par_requete": cpu_us(cpu_nginx, nginx["requetes"]),
    "snapshot_5000_fiches_octets": int(sys.argv[5]),
    "snapshot_p50_ms": ms(snapshot["p50_us"]),
    "snapshot_p99_ms": ms(snapshot["p99_us"]),
    "objectif_snapshot_p99_ms_max": 100,
    "mutate_p50_ms": ms(mutation["p50_us"]),
    "mutate_p99_ms": ms(mutation["p99_us"]),
    "mutate_cpu_us_par_requete": cpu_us(cpu_mutation, mutation["requetes"]),
    "info_sous_attaque_p99_ms": ms(info_attaque["p99_us"]),
    "info_sous_attaque_requetes": info_attaque["requetes"],
    "attaque_connexions_egrenees": egrenage["connexions"],
    "attaque_lecteurs_lents": egrenage["lecteurs_lents"],
    "objectif_info_sous_attaque_p99_ms_max": 50,
    "tirage_sous_gros_corps_p99_ms": ms(tirage["p99_us"]),
    "tirage_sous_gros_corps_p50_ms": ms(tirage["p50_us"]),
    "gros_corps_envoyes": corps["envois"],
    "objectif_tirage_p99_ms_max": 50,
    "rejoindre_sous_corps_egrenes_p50_ms": ms(rejoindre["p50_us"]),
    "rejoindre_sous_corps_egrenes_p99_ms": ms(rejoindre["p99_us"]),
    "rejoindre_sous_corps_egrenes_requetes": rejoindre["requetes"],
    "rejoindre_sous_corps_egrenes_erreurs": rejoindre["erreurs"],
    "corps_egrenes_connexions": corps_egrenes["connexions"],
    "corps_egrenes_appareils": corps_egrenes["appareils"],
    "corps_egrenes_ouvertures": corps_egrenes["ouvertures"],
    "objectif_rejoindre_p99_ms_max": 50,
    "file_en_attente_avant": file_avant["en_file"],
    "mutate_file_pleine_p50_ms": ms(mutation_file["p50_us"]),
    "mutate_file_pleine_p99_ms": ms(mutation_file["p99_us"]),
    "mutate_file_pleine_requetes": mutation_file["requetes"],
    "mutate_file_pleine_cpu_us_par_requete": cpu_us(cpu_mutation_file, mutation_file["requetes"]),
    "objectif_mutate_file_pleine_p99_ms_max": 20,
    "erreurs": info["erreurs"] + snapshot["erreurs"] + mutation["erreurs"] + mutation_file["erreurs"],
    "erreurs_sous_attaque": info_attaque["erreurs"],
    "charge_machine_1min_debut": float(sys.argv[10]),
    "charge_machine_1min_fin": float(sys.argv[11]),
    **cibles,
    "cibles_atteintes": all(cibles.values()),
}, ensure_ascii=False))
sys.exit(0 if all(cibles.values()) else 1)
PY
