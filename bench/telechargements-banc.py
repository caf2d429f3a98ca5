#!/usr/bin/env python3
"""The owner's program (build/kovali in browser mode, no display) with its team server started through
the bridge and 5 000 records shared: 900 connections from nine devices (127.0.0.2 to .10) each fetch
the largest embedded script and read 1 KB of it every 3 seconds. Measured: the program's memory
peak (VmHWM; target under 400 MB), a phone's GET /api/wifi/info every 3 s meanwhile (target: every
one answered within the phone's own 20 s delay; its times are printed) and the owner's bridge, and
how many downloads the server pushed out. One JSON line; exits 1 when a target is missed. Loopback only."""
import json
import os
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RACINE = Path(__file__).resolve().parent.parent
HOTE = "127.0.0.1"
CONNEXIONS = 900
APPAREILS = 9
SECONDES = float(os.environ.get("KOVALI_BANC_TENUE_S", "30"))
LECTURE = 1024
PAS_S = 3.0
CIBLE_MEMOIRE_MO = 400
# A phone's own request gives up after this long.
DELAI_TELEPHONE_S = 20.0


def charge():
    return float(Path("/proc/loadavg").read_text().split()[0])


def port_libre():
    with socket.socket() as s:
        s.bind((HOTE, 0))
        return s.getsockname()[1]


def requete(port, texte, delai=DELAI_TELEPHONE_S):
    """Sends one request and reads the answer until the server closes; (status, body, ms), status 0
    when no answer came within the delay."""
    debut = time.monotonic()
    morceaux = []
    try:
        with socket.create_connection((HOTE, port), timeout=delai) as s:
            s.sendall(texte)
            while morceau := s.recv(65536):
                morceaux.append(morceau)
    except OSError:
        return 0, b"", (time.monotonic() - debut) * 1000
    reponse = b"".join(morceaux)
    tete, _, corps = reponse.partition(b"\r\n\r\n")
    statut = int(tete.split(b" ")[1]) if tete.startswith(b"HTTP/") else 0
    return statut, corps, (time.monotonic() - debut) * 1000


def invoquer(port, jeton, commande, arguments):
    corps = json.dumps({"commande": commande, "arguments": arguments}).encode()
    tete = (f"POST /__hote/invoke HTTP/1.1\r\nHost: {HOTE}:{port}\r\nContent-Type: application/json\r\n"
            f"X-Kovali-Jeton: {jeton}\r\nContent-Length: {len(corps)}\r\nConnection: close\r\n\r\n").encode()
    return requete(port, tete + corps, delai=60)


def memoire_max_ko(pid):
    for ligne in Path(f"/proc/{pid}/status").read_text().splitlines():
        if ligne.startswith("VmHWM:"):
            return int(ligne.split()[1])
    return 0


def snapshot_5000():
    fiches = [{"id": f"00000000-0000-4000-8000-{i:012d}", "op_uuid": f"op-{i}", "version_enregistrement": 1,
               "nom_membre": f"Membre cotisant n° {i}", "nom_groupe": "Tontine Femmes Marché Total",
               "montant_total": 50000, "montant_verse": 25000, "reste_a_payer": 25000,
               "statut": "Paiement partiel", "date_seance": "28/11/2026"} for i in range(5000)]
    return json.dumps({"structure": {"nomOrganisme": "Tontine du banc"}, "comptes": [],
                       "tables": {"cotisations_tontine": fiches}}, ensure_ascii=False)


def plus_gros_script():
    scripts = sorted((RACINE / "build/interface/assets").glob("*.js"), key=lambda f: f.stat().st_size)
    return scripts[-1]


def tenir(port, chemin):
    """Opens the downloads, then reads 1 KB of each every 3 seconds until the time is up."""
    tete = f"GET {chemin} HTTP/1.1\r\nHost: {HOTE}:{port}\r\nAccept-Encoding: gzip, deflate\r\n\r\n".encode()
    prises = []
    for i in range(CONNEXIONS):
        s = socket.socket()
        # A small receive window, as a phone far from the access point: the rest stays with the server.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.bind((f"127.0.0.{2 + i % APPAREILS}", 0))
        s.settimeout(5)
        try:
            s.connect((HOTE, port))
            s.sendall(tete)
            s.setblocking(False)
            prises.append(s)
        except OSError:
            s.close()
    return prises


def lire_un_tour(prises, etat):
    for i, s in enumerate(prises):
        if s is None:
            continue
        try:
            morceau = s.recv(LECTURE)
            if morceau == b"":
                raise ConnectionError
            etat["octets_lus"] += len(morceau)
        except BlockingIOError:
            pass
        except OSError:
            # Closed by the server before the file was read: pushed out.
            etat["fermees_par_serveur"] += 1
            s.close()
            prises[i] = None


def main():
    profil = Path(tempfile.mkdtemp(prefix="kovali-banc-telechargements-"))
    jeton = secrets.token_hex(32)
    port = port_libre()
    env = {**os.environ, "KOVALI_JETON": jeton, "HOME": str(profil), "USERPROFILE": str(profil),
           "LOCALAPPDATA": str(profil / "AppData"), "DISPLAY": "", "WAYLAND_DISPLAY": ""}
    programme = subprocess.Popen([str(RACINE / "build/kovali"), "--navigateur", "--port", str(port)], env=env,
                                 stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
    prises = []
    try:
        if "Adresse" not in (programme.stdout.readline() or ""):
            raise SystemExit("banc téléchargements : le programme n'a pas démarré")
        statut, corps, _ = invoquer(port, jeton, "demarrer_serveur_wifi", {"port": 0, "snapshotJson": snapshot_5000()})
        if statut != 200:
            raise SystemExit(f"banc téléchargements : serveur d'équipe non démarré ({statut} {corps[:200]!r})")
        resultat = json.loads(corps)["resultat"]
        port_equipe = json.loads(resultat)["port"] if isinstance(resultat, str) else resultat["port"]
        script = plus_gros_script()
        chemin = f"/assets/{script.name}"
        # The program's own peak before the downloads: the file is read once first, as a phone would.
        requete(port_equipe, f"GET {chemin} HTTP/1.1\r\nHost: {HOTE}\r\n\r\n".encode())
        memoire_avant = memoire_max_ko(programme.pid)
        charge_debut = charge()

        prises = tenir(port_equipe, chemin)
        ouvertes = len(prises)
        etat = {"octets_lus": 0, "fermees_par_serveur": 0}
        infos, infos_statuts, pont = [], {}, []
        fin = time.monotonic() + SECONDES
        while time.monotonic() < fin:
            tour = time.monotonic()
            lire_un_tour(prises, etat)
            # A phone and the owner meanwhile.
            s, _, ms = requete(port_equipe, f"GET /api/wifi/info HTTP/1.1\r\nHost: {HOTE}\r\n\r\n".encode())
            infos.append(ms)
            infos_statuts[s] = infos_statuts.get(s, 0) + 1
            s, _, ms = invoquer(port, jeton, "etat_serveur_wifi", {})
            pont.append((s, ms))
            time.sleep(max(0.0, PAS_S - (time.monotonic() - tour)))
        memoire_apres = memoire_max_ko(programme.pid)
        tenues = sum(p is not None for p in prises)
        infos.sort()
        memoire_mo = round(memoire_apres / 1024, 1)
        cibles = {
            "cible_memoire_atteinte": memoire_mo < CIBLE_MEMOIRE_MO and ouvertes == CONNEXIONS,
            "cible_info_repondue_atteinte": infos_statuts.get(200, 0) == len(infos),
        }
        print(json.dumps({
            "banc": "telechargements_tenus",
            "programme": "build/kovali --navigateur (serveur d'équipe démarré par le pont)",
            "fichier": chemin,
            "fichier_octets": script.stat().st_size,
            "telechargements_ouverts": ouvertes,
            "appareils": APPAREILS,
            "tenue_s": SECONDES,
            "lecture_octets_toutes_3_s": LECTURE,
            "telechargements_encore_tenus_fin": tenues,
            "telechargements_fermes_par_serveur": etat["fermees_par_serveur"],
            "octets_lus": etat["octets_lus"],
            "memoire_max_avant_mo": round(memoire_avant / 1024, 1),
            "memoire_max_mo": memoire_mo,
            "objectif_memoire_max_mo": CIBLE_MEMOIRE_MO,
            "info_pendant_ms_p50": round(infos[len(infos) // 2], 2),
            "info_pendant_ms_max": round(infos[-1], 2),
            "info_pendant_requetes": len(infos),
            "info_pendant_statuts": infos_statuts,
            "pont_pendant_ms_max": round(max(ms for _, ms in pont), 2),
            "pont_pendant_tous_200": all(s == 200 for s, _ in pont),
            "charge_machine_1min_debut": charge_debut,
            "charge_machine_1min_fin": charge(),
            **cibles,
            "cibles_atteintes": all(cibles.values()),
        }, ensure_ascii=False))
        return 0 if all(cibles.values()) else 1
    finally:
        for s in prises:
            if s is not None:
                s.close()
        programme.terminate()
        try:
            programme.wait(timeout=20)
        except subprocess.TimeoutExpired:
            programme.kill()
            programme.wait()
        shutil.rmtree(profil, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
