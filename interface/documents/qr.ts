// QR code (Model 2) for invitation links: byte mode, level L, versions 1 to 8, mask 0 only.
// Deterministic: the same text always yields the same SVG, byte for byte.

interface VersionQr {
  readonly version: number;
  readonly taille: number;
  readonly donnees: number;
  readonly ecParBloc: number;
  readonly blocs: number;
  readonly centres: readonly number[];
}

export const VERSIONS_QR: readonly VersionQr[] = [
  { version: 1, taille: 21, donnees: 19, ecParBloc: 7, blocs: 1, centres: [] },
  { version: 2, taille: 25, donnees: 34, ecParBloc: 10, blocs: 1, centres: [6, 18] },
  { version: 3, taille: 29, donnees: 55, ecParBloc: 15, blocs: 1, centres: [6, 22] },
  { version: 4, taille: 33, donnees: 80, ecParBloc: 20, blocs: 1, centres: [6, 26] },
  { version: 5, taille: 37, donnees: 108, ecParBloc: 26, blocs: 1, centres: [6, 30] },
  { version: 6, taille: 41, donnees: 136, ecParBloc: 18, blocs: 2, centres: [6, 34] },
  { version: 7, taille: 45, donnees: 156, ecParBloc: 20, blocs: 2, centres: [6, 22, 38] },
  { version: 8, taille: 49, donnees: 194, ecParBloc: 24, blocs: 2, centres: [6, 24, 42] },
];

/** Level L, mask 0, BCH-protected and already masked: the only format word ever drawn. */
export const MOT_FORMAT = 0x77c4;
const MOTS_VERSION: Readonly<Record<number, number>> = { 7: 0x07c94, 8: 0x085bc };
const ZONE_CALME = 4;

// GF(256) over 0x11D; exponents doubled in length so that log a + log b needs no modulo.
const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x >= 256) x ^= 0x11d;
  }
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255];
}

export function produitGf(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]];
}

export function puissanceDeDeux(i: number): number {
  return EXP[i % 255];
}

/** Coefficients of ∏(x + 2^i), highest degree first, leading 1. */
function polynomeGenerateur(degre: number): number[] {
  let poly = [1];
  for (let i = 0; i < degre; i++) {
    const suivant = new Array<number>(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      suivant[j] ^= poly[j];
      suivant[j + 1] ^= produitGf(poly[j], EXP[i]);
    }
    poly = suivant;
  }
  return poly;
}

const GENERATEURS = new Map<number, number[]>(
  [...new Set(VERSIONS_QR.map((v) => v.ecParBloc))].map((n) => [n, polynomeGenerateur(n)]),
);

export function codesCorrecteurs(bloc: readonly number[], n: number): number[] {
  const gen = GENERATEURS.get(n) ?? polynomeGenerateur(n);
  const reste = [...bloc, ...new Array<number>(n).fill(0)];
  for (let i = 0; i < bloc.length; i++) {
    const tete = reste[i];
    if (tete === 0) continue;
    for (let j = 0; j < gen.length; j++) reste[i + j] ^= produitGf(gen[j], tete);
  }
  return reste.slice(bloc.length);
}

export function choisirVersion(nbOctets: number): VersionQr {
  return VERSIONS_QR.find((v) => v.donnees >= nbOctets + 2) ?? VERSIONS_QR[VERSIONS_QR.length - 1];
}

export interface SymboleQr {
  readonly version: VersionQr;
  /** Bytes actually encoded (the input, cut to the version's capacity). */
  readonly octets: Uint8Array;
  readonly blocsDonnees: readonly (readonly number[])[];
  readonly blocsCorrection: readonly (readonly number[])[];
  /** Row-major, true for dark. */
  readonly modules: readonly (readonly boolean[])[];
}

function motsDeDonnees(octets: Uint8Array, capacite: number): number[] {
  const bits: number[] = [];
  const pousser = (valeur: number, longueur: number) => {
    for (let i = longueur - 1; i >= 0; i--) bits.push((valeur >>> i) & 1);
  };
  pousser(0b0100, 4);
  pousser(octets.length, 8);
  for (const o of octets) pousser(o, 8);
  const maxBits = capacite * 8;
  for (let i = 0; i < 4 && bits.length < maxBits; i++) bits.push(0);
  while (bits.length % 8 !== 0) bits.push(0);
  const mots: number[] = [];
  for (let i = 0; i < bits.length; i += 8) mots.push(bits.slice(i, i + 8).reduce((acc, b) => (acc << 1) | b, 0));
  for (let pad = 0xec; mots.length < capacite; pad ^= 0xec ^ 0x11) mots.push(pad);
  return mots;
}

function entrelacer(blocs: readonly (readonly number[])[]): number[] {
  const sortie: number[] = [];
  const longueur = Math.max(...blocs.map((b) => b.length));
  for (let i = 0; i < longueur; i++) for (const b of blocs) if (i < b.length) sortie.push(b[i]);
  return sortie;
}

export function encoderQr(texte: string): SymboleQr {
  const utf8 = new TextEncoder().encode(texte);
  const version = choisirVersion(utf8.length);
  const octets = utf8.slice(0, version.donnees - 2);
  const donnees = motsDeDonnees(octets, version.donnees);
  const longueurBloc = version.donnees / version.blocs;
  const blocsDonnees: number[][] = [];
  for (let b = 0; b < version.blocs; b++) blocsDonnees.push(donnees.slice(b * longueurBloc, (b + 1) * longueurBloc));
  const blocsCorrection = blocsDonnees.map((bloc) => codesCorrecteurs(bloc, version.ecParBloc));
  const sequence = [...entrelacer(blocsDonnees), ...entrelacer(blocsCorrection)];
  return { version, octets, blocsDonnees, blocsCorrection, modules: dessinerMatrice(version, sequence) };
}

function dessinerMatrice(version: VersionQr, sequence: readonly number[]): boolean[][] {
  const n = version.taille;
  const sombre: boolean[][] = Array.from({ length: n }, () => new Array<boolean>(n).fill(false));
  const reserve: boolean[][] = Array.from({ length: n }, () => new Array<boolean>(n).fill(false));
  const poser = (r: number, c: number, valeur: boolean) => {
    sombre[r][c] = valeur;
    reserve[r][c] = true;
  };

  for (const [r0, c0] of [[0, 0], [0, n - 7], [n - 7, 0]]) {
    for (let dr = -1; dr <= 7; dr++) {
      for (let dc = -1; dc <= 7; dc++) {
        const r = r0 + dr;
        const c = c0 + dc;
        if (r < 0 || r >= n || c < 0 || c >= n) continue;
        const dansMotif = dr >= 0 && dr <= 6 && dc >= 0 && dc <= 6;
        const anneau = dr === 0 || dr === 6 || dc === 0 || dc === 6;
        const coeur = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
        poser(r, c, dansMotif && (anneau || coeur));
      }
    }
  }
  for (let i = 8; i <= n - 9; i++) {
    poser(6, i, i % 2 === 0);
    poser(i, 6, i % 2 === 0);
  }
  for (const cr of version.centres) {
    for (const cc of version.centres) {
      if ((cr === 6 && cc === 6) || (cr === 6 && cc === n - 7) || (cr === n - 7 && cc === 6)) continue;
      for (let dr = -2; dr <= 2; dr++) {
        for (let dc = -2; dc <= 2; dc++) poser(cr + dr, cc + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
      }
    }
  }
  poser(n - 8, 8, true);
  for (let i = 0; i <= 8; i++) {
    if (i === 6) continue;
    reserve[8][i] = true;
    reserve[i][8] = true;
  }
  for (let i = n - 8; i < n; i++) {
    reserve[8][i] = true;
    reserve[i][8] = true;
  }
  const motVersion = MOTS_VERSION[version.version];
  if (motVersion !== undefined) {
    for (let i = 0; i < 18; i++) {
      const bit = ((motVersion >>> i) & 1) === 1;
      const a = Math.floor(i / 3);
      const b = n - 11 + (i % 3);
      poser(a, b, bit);
      poser(b, a, bit);
    }
  }

  let indexBit = 0;
  const totalBits = sequence.length * 8;
  let montant = true;
  for (let droite = n - 1; droite >= 1; droite -= 2) {
    if (droite === 6) droite = 5;
    for (let k = 0; k < n; k++) {
      const r = montant ? n - 1 - k : k;
      for (const c of [droite, droite - 1]) {
        if (reserve[r][c]) continue;
        let bit = false;
        if (indexBit < totalBits) bit = ((sequence[indexBit >>> 3] >>> (7 - (indexBit & 7))) & 1) === 1;
        indexBit++;
        sombre[r][c] = (r + c) % 2 === 0 ? !bit : bit;
      }
    }
    montant = !montant;
  }

  for (let i = 0; i < 15; i++) {
    const bit = ((MOT_FORMAT >>> i) & 1) === 1;
    if (i <= 5) sombre[i][8] = bit;
    else if (i <= 7) sombre[i + 1][8] = bit;
    else sombre[n - 15 + i][8] = bit;
    if (i <= 7) sombre[8][n - 1 - i] = bit;
    else if (i === 8) sombre[8][15 - i] = bit;
    else sombre[8][14 - i] = bit;
  }
  return sombre;
}

export function svgQr(modules: readonly (readonly boolean[])[], taillePx: number): string {
  const cote = modules.length + 2 * ZONE_CALME;
  let chemin = '';
  modules.forEach((ligne, r) =>
    ligne.forEach((estSombre, c) => {
      if (estSombre) chemin += `M${c + ZONE_CALME},${r + ZONE_CALME}h1v1h-1z`;
    }),
  );
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taillePx}" height="${taillePx}" viewBox="0 0 ${cote} ${cote}">` +
    `<rect width="100%" height="100%" fill="#FFFFFF"/><path d="${chemin}" fill="#111318"/></svg>`
  );
}

/** The QR code of a text as an SVG data URL, ready for an image element. */
export function encoderQrSvg(texte: string, taillePx = 220): string {
  // encodeURIComponent leaves exactly letters, digits and - _ . ! ~ * ' ( ) unescaped.
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svgQr(encoderQr(texte).modules, taillePx));
}
