#!/usr/bin/python3
"""Opens a sealed automatic backup outside the browser, with Debian's python3-cryptography.

Usage: ouvrir-scellee.py FILE  (the passphrase on standard input, exactly as typed)
Prints the content as JSON, keys in the order the file holds them. Written from the format
alone: unwrap the secret key (PBKDF2-HMAC-SHA-256, AES-256-GCM with the public key as additional
data), X25519 with the ephemeral key, HKDF-SHA-256, AES-256-GCM.
"""
import base64
import json
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

LIBELLE = b"KOVALI sauvegarde scellee v1"


def main() -> None:
    with open(sys.argv[1], encoding="utf-8") as fichier:
        scellee = json.load(fichier)
    assert scellee["format"] == "kovali-sauvegarde-scellee" and scellee["version"] == 1
    phrase = sys.stdin.read()
    publique = bytes.fromhex(scellee["cle_publique"])
    ephemere = bytes.fromhex(scellee["cle_ephemere"])
    protegee = scellee["cle_secrete_protegee"]
    cle_phrase = PBKDF2HMAC(
        algorithm=hashes.SHA256(), length=32, salt=bytes.fromhex(protegee["sel"]), iterations=protegee["iterations"]
    ).derive(phrase.encode("utf-8"))
    secrete = X25519PrivateKey.from_private_bytes(
        AESGCM(cle_phrase).decrypt(bytes.fromhex(protegee["iv"]), bytes.fromhex(protegee["donnees"]), publique)
    )
    brute = serialization.Encoding.Raw, serialization.PublicFormat.Raw
    assert secrete.public_key().public_bytes(*brute) == publique
    partage = secrete.exchange(X25519PublicKey.from_public_bytes(ephemere))
    cle = HKDF(algorithm=hashes.SHA256(), length=32, salt=None, info=LIBELLE + ephemere + publique).derive(partage)
    clair = AESGCM(cle).decrypt(bytes.fromhex(scellee["iv"]), base64.b64decode(scellee["donnees"], validate=True), None)
    json.dump(json.loads(clair.decode("utf-8")), sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
