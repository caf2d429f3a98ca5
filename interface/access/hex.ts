// Hex text <-> bytes, lower case, two digits per byte.
export const LONGUEUR_DERIVEE = 32;

export function octetsVersHex(octets: Uint8Array): string {
  let h = '';
  for (const o of octets) h += o.toString(16).padStart(2, '0');
  return h;
}

/** Two digits at a time; a salt that is not hex text is a programming fault, not user input. */
export function hexVersOctets(hex: string): Uint8Array<ArrayBuffer> {
  if (hex.length % 2 !== 0 || !/^[0-9a-fA-F]*$/.test(hex)) {
    throw new Error('Sel hexadécimal invalide.');
  }
  const octets = new Uint8Array(hex.length / 2);
  for (let i = 0; i < octets.length; i++) octets[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return octets;
}
