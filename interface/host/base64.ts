// Text handed to the file services: its UTF-8 bytes as base64.

interface OctetsBase64 {
  toBase64?: () => string;
}

const ALPHABET = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
const EGAL = 61;

/** Engines without Uint8Array.prototype.toBase64: a table-driven encoder, fast on tens of megabytes. */
function base64Table(octets: Uint8Array): string {
  const sortie = new Uint8Array(Math.ceil(octets.length / 3) * 4);
  let j = 0;
  let i = 0;
  for (; i + 2 < octets.length; i += 3) {
    const n = (octets[i]! << 16) | (octets[i + 1]! << 8) | octets[i + 2]!;
    sortie[j++] = ALPHABET[n >> 18]!;
    sortie[j++] = ALPHABET[(n >> 12) & 63]!;
    sortie[j++] = ALPHABET[(n >> 6) & 63]!;
    sortie[j++] = ALPHABET[n & 63]!;
  }
  const reste = octets.length - i;
  if (reste > 0) {
    const n = (octets[i]! << 16) | (reste === 2 ? octets[i + 1]! << 8 : 0);
    sortie[j++] = ALPHABET[n >> 18]!;
    sortie[j++] = ALPHABET[(n >> 12) & 63]!;
    sortie[j++] = reste === 2 ? ALPHABET[(n >> 6) & 63]! : EGAL;
    sortie[j] = EGAL;
  }
  return new TextDecoder().decode(sortie);
}

/** Bytes as base64, as the file services take them. Backups run to tens of megabytes. */
export function base64Octets(octets: Uint8Array): string {
  const natif = (octets as OctetsBase64).toBase64;
  return typeof natif === 'function' ? natif.call(octets) : base64Table(octets);
}

/** UTF-8 bytes of a text as base64. */
export function base64Utf8(texte: string): string {
  return base64Octets(new TextEncoder().encode(texte));
}
