#!/usr/bin/python3
"""Decrypts a backup file outside the browser, with Debian's python3-cryptography.

Usage: dechiffrer-sauvegarde.py FILE  (the passphrase on standard input, exactly as typed)
Prints the decrypted content as JSON, keys in the order the file holds them.
"""
import json
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC


def main() -> None:
    with open(sys.argv[1], encoding="utf-8") as fichier:
        sauvegarde = json.load(fichier)
    phrase = sys.stdin.read()
    iterations = sauvegarde.get("iterations") or 600000
    cle = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=bytes(sauvegarde["sel"]), iterations=iterations).derive(
        phrase.encode("utf-8")
    )
    clair = AESGCM(cle).decrypt(bytes(sauvegarde["iv"]), bytes(sauvegarde["donnees"]), None)
    # json keeps the order of an object's keys as read.
    json.dump(json.loads(clair.decode("utf-8")), sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
