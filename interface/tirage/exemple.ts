// The worked example of the help screen, computed by the rule itself so that it can never drift from it.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { blocHmac, texteEntree, type EntreeTirage } from './regle';

export const ENTREE_EXEMPLE: EntreeTirage = {
  titreGroupe: 'Tontine Femmes Marché Total',
  dateTirage: '05/01/2027',
  numerosAnnonces: '17 4',
  beneficiaires: ['Awa', 'Bintou', 'Céline'],
};

export interface EtapeExemple {
  readonly i: number;
  readonly compteur: number;
  /** The first 8 bytes of the HMAC, as 16 hex digits, and as a number. */
  readonly blocHex: string;
  readonly bloc: bigint;
  readonly j: number;
  readonly apres: readonly string[];
}

export interface ExempleTirage {
  readonly texte: string;
  readonly graine: string;
  readonly etapes: readonly EtapeExemple[];
}

/** Each step of the shuffle as a person would do it by hand (the rare rejected block is told apart). */
export function exempleTirage(entree: EntreeTirage = ENTREE_EXEMPLE): ExempleTirage {
  const texte = texteEntree(entree);
  const graine = bytesToHex(sha256(utf8ToBytes(texte)));
  const tirer = blocHmac(graine);
  const liste = [...entree.beneficiaires];
  const etapes: EtapeExemple[] = [];
  let c = 0;
  for (let i = liste.length - 1; i >= 1; i--) {
    const taille = BigInt(i + 1);
    const limite = (1n << 64n) - ((1n << 64n) % taille);
    let x = tirer(c++);
    while (x >= limite) x = tirer(c++);
    const j = Number(x % taille);
    [liste[i], liste[j]] = [liste[j]!, liste[i]!];
    etapes.push({ i, compteur: c - 1, blocHex: x.toString(16).padStart(16, '0'), bloc: x, j, apres: [...liste] });
  }
  return { texte, graine, etapes };
}
