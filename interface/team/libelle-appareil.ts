// How a phone names itself to the main device, which shows it in the list of connected devices.

const FAMILLES: readonly (readonly [RegExp, string])[] = [
  [/android/i, 'Téléphone / Tablette Android'],
  [/iphone|ipad|ios/i, 'iPhone / iPad'],
  [/windows/i, 'Ordinateur Windows'],
  [/mac/i, 'Ordinateur Mac'],
];

export function libelleAppareil(agent: string = globalThis.navigator?.userAgent ?? ''): string {
  return FAMILLES.find(([motif]) => motif.test(agent))?.[1] ?? 'Navigateur collaborateur';
}
