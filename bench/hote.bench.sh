#!/usr/bin/env bash
# The host in browser mode: time from process start to the first page answered, requests per
# second for index.html and the main script over loopback (wrk), and the embedded interface's
# compressed and uncompressed sizes, and how long a second `make run` with nothing changed takes to
# the first page (goal under 3 s). One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
PORT=${KOVALI_PORT_BANC:-47931}
DUREE=${KOVALI_DUREE_BANC:-5s}

tailles=""
for f in build/cmake/interface_embarquee_tailles.json build/cmake-*/interface_embarquee_tailles.json; do
  [[ -f "$f" ]] && { tailles="$f"; break; }
done
[[ -x build/kovali && -n "$tailles" ]] || { echo "banc hôte : construisez d'abord (make build)" >&2; exit 1; }

# A second `make run` with nothing changed: its build, then the program up to the first page.
debut_construction=$(date +%s%N)
make --no-print-directory programme >/dev/null
fin_construction=$(date +%s%N)

profil=$(mktemp -d)
serveur=""
nettoyer() {
  # The server ends on the signal (status 143): that is the end asked for, not the bench failing.
  if [[ -n "$serveur" ]] && kill "$serveur" 2>/dev/null; then wait "$serveur" 2>/dev/null || true; fi
  rm -rf "$profil"
}
trap nettoyer EXIT

debut=$(date +%s%N)
USERPROFILE="$profil" LOCALAPPDATA="$profil" build/kovali --navigateur --port "$PORT" >/dev/null &
serveur=$!
until [[ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$PORT/" || true)" == 200 ]]; do
  kill -0 "$serveur" 2>/dev/null || { echo "banc hôte : le serveur s'est arrêté" >&2; exit 1; }
done
fin=$(date +%s%N)

script=$(curl -s "http://127.0.0.1:$PORT/index.html" | grep -o 'src="[^"]*\.js"' | head -n 1 | sed -e 's/^src="//' -e 's/"$//' -e 's|^\./|/|')
[[ -n "$script" ]] || { echo "banc hôte : script principal introuvable dans index.html" >&2; exit 1; }
taille_script=$(curl -s -o /dev/null -w '%{size_download}' "http://127.0.0.1:$PORT$script")

debit() { wrk -t2 -c16 -d"$DUREE" "$1" | awk '/Requests\/sec/ { print $2 }'; }
rps_index=$(debit "http://127.0.0.1:$PORT/index.html")
rps_script=$(debit "http://127.0.0.1:$PORT$script")

node -e '
const t = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const [debut, fin, rpsIndex, rpsScript, tailleScript, debutC, finC, charge] = process.argv.slice(2);
const ms = (a, b) => Math.round((Number(BigInt(b) - BigInt(a)) / 1e6) * 10) / 10;
const secondRun = ms(debutC, finC) + ms(debut, fin);
console.log(JSON.stringify({
  banc: "hote",
  demarrage_premiere_page_ms: ms(debut, fin),
  seconde_construction_make_run_ms: ms(debutC, finC),
  seconde_make_run_jusqu_a_la_page_ms: secondRun,
  seconde_make_run_objectif_3_s_atteint: secondRun < 3000,
  charge_machine: Number(charge),
  requetes_par_seconde_index_html: Number(rpsIndex),
  requetes_par_seconde_script_principal: Number(rpsScript),
  script_principal_octets: Number(tailleScript),
  interface_fichiers: t.fichiers,
  interface_corps_distincts: t.corps_distincts,
  interface_octets_non_compresses: t.octets_non_compresses,
  interface_octets_compresses: t.octets_compresses,
}));' "$tailles" "$debut" "$fin" "$rps_index" "$rps_script" "$taille_script" \
  "$debut_construction" "$fin_construction" "$(cut -d' ' -f1 /proc/loadavg)"
