#!/usr/bin/env bash
# The host in browser mode: time from process start to the first page answered, requests per
# second for index.html and the main script over loopback (wrk), and the embedded interface's
# compressed and uncompressed sizes. One JSON line.
set -euo pipefail
cd "$(dirname "$0")/.."
PORT=${KOVALI_PORT_BANC:-47931}
DUREE=${KOVALI_DUREE_BANC:-5s}

tailles=""
for f in build/cmake/interface_embarquee_tailles.json build/cmake-*/interface_embarquee_tailles.json; do
  [[ -f "$f" ]] && { tailles="$f"; break; }
done
[[ -x build/kovali && -n "$tailles" ]] || { echo "banc hôte : construisez d'abord (make build)" >&2; exit 1; }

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
const [debut, fin, rpsIndex, rpsScript, tailleScript] = process.argv.slice(2);
console.log(JSON.stringify({
  banc: "hote",
  demarrage_premiere_page_ms: Math.round((Number(BigInt(fin) - BigInt(debut)) / 1e6) * 10) / 10,
  requetes_par_seconde_index_html: Number(rpsIndex),
  requetes_par_seconde_script_principal: Number(rpsScript),
  script_principal_octets: Number(tailleScript),
  interface_fichiers: t.fichiers,
  interface_corps_distincts: t.corps_distincts,
  interface_octets_non_compresses: t.octets_non_compresses,
  interface_octets_compresses: t.octets_compresses,
}));' "$tailles" "$debut" "$fin" "$rps_index" "$rps_script" "$taille_script"
