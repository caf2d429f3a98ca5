// Text handed to the file services: its UTF-8 bytes as base64.

interface OctetsBase64 {
  toBase64?: () => string;
}

/** UTF-8 bytes of a text as base64, as the file services take it. Backups run to tens of megabytes. */
export function base64Utf8(texte: string): string {
  const octets = new TextEncoder().encode(texte);
  const natif = (octets as OctetsBase64).toBase64;
  if (typeof natif === 'function') return natif.call(octets);
  // Chunks whose length is a multiple of 3 encode to base64 texts that simply join.
  const morceaux: string[] = [];
  for (let i = 0; i < octets.length; i += 0x7ffe) {
    morceaux.push(btoa(String.fromCharCode(...octets.subarray(i, i + 0x7ffe))));
  }
  return morceaux.join('');
}
