// Sync packages: records and deletion markers carried between installations by file, merged
// record by record by version number; same version with different content becomes a conflict.
import { CATALOGUE, TABLES_MODULES } from '../../catalogue';
import { base64Utf8 } from '../../host/base64';
import { dansTransaction, envoyerRequetes } from '../base';
import { invaliderCumuls, TABLE_COTISATIONS } from '../cumuls';
import { avecClesIndex, CLES_INDEX } from '../cleListe';
import type { Fiche } from '../fiches';
import { verifierFichesRecues } from '../fiches-recues';
import { instantIso, nouvelUuid } from '../identifiants';
import { ACTIONS_JOURNAL, ajouterEntreeJournal } from '../journal';
import { lireMeta, ecrireMeta } from '../parametres';
import { descriptionErreur, echec, reussite, type ResultatStore } from '../resultat';
import { appliquerTombstonesDans, lireTombstones, listeTombstones, TABLES_TOMBSTONES, type Tombstone } from '../tombstones';
import type { ConflitSync } from '../../team/conflits';
import { utilisateurCourant } from '../utilisateur';
import { MESSAGES_PAQUET } from './messages';
import { nomFichierPaquet, TYPE_JSON, type ServicesFichier } from './services';
import { lireTablesModules } from './tables';

export interface PaquetSync {
  version_format: 1;
  appareil_emetteur: string;
  genere_le: string;
  tables: Record<string, Fiche[]>;
  tombstones: Tombstone[];
}

/** A conflict found by a package import, as the conflict window takes it. */
export type ConflitPaquet = ConflitSync & { readonly source: 'paquet' };

export interface ResultatFusion {
  ajoutes: Record<string, unknown>[];
  remplaces: Record<string, unknown>[];
  conflits: ConflitPaquet[];
}

/** Properties every write changes, and the store's index keys: two records that differ only there hold the same data. */
const IGNOREES_A_LA_COMPARAISON: ReadonlySet<string> = new Set(['modifie_le', 'op_uuid', ...CLES_INDEX]);

/** Compared as numbers; a record that states none is at version 1, as the conflict window shows it. */
export function versionDe(fiche: Readonly<Record<string, unknown>>): number {
  const v = fiche.version_enregistrement;
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 1;
}

function valeursEgales(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const lb = b as unknown[];
    return a.length === lb.length && a.every((v, i) => valeursEgales(v, lb[i]));
  }
  return memesProprietes(a as Record<string, unknown>, b as Record<string, unknown>, new Set());
}

// A property holding undefined is absent: JSON, which packages travel in, cannot carry it.
const cles = (o: Record<string, unknown>, ignorees: ReadonlySet<string>): string[] =>
  Object.keys(o).filter((k) => o[k] !== undefined && !ignorees.has(k));

function memesProprietes(a: Record<string, unknown>, b: Record<string, unknown>, ignorees: ReadonlySet<string>): boolean {
  const ka = cles(a, ignorees);
  const kb = cles(b, ignorees);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && valeursEgales(a[k], b[k]));
}

/** Same content apart from `modifie_le` and `op_uuid`; a property on one side only is a difference. */
export const memeContenu = (a: Record<string, unknown>, b: Record<string, unknown>): boolean =>
  memesProprietes(a, b, IGNOREES_A_LA_COMPARAISON);

/**
 * For each incoming record in order: no stored record, add it; a greater version, it replaces
 * the stored one; the same version with other content, a conflict; otherwise it is ignored.
 * Dates are never compared. A record repeated in the package meets its own earlier copy.
 */
export function fusionnerLignes(
  stockees: readonly Record<string, unknown>[],
  entrantes: readonly Record<string, unknown>[],
  table: string,
): ResultatFusion {
  const parId = new Map<string, Record<string, unknown>>();
  for (const f of stockees) parId.set(String(f.id), f);
  const resultat: ResultatFusion = { ajoutes: [], remplaces: [], conflits: [] };
  for (const entrante of entrantes) {
    const id = String(entrante.id);
    const stockee = parId.get(id);
    if (!stockee) {
      resultat.ajoutes.push(entrante);
      parId.set(id, entrante);
    } else if (versionDe(entrante) > versionDe(stockee)) {
      resultat.remplaces.push(entrante);
      parId.set(id, entrante);
    } else if (versionDe(entrante) === versionDe(stockee) && !memeContenu(stockee, entrante)) {
      resultat.conflits.push({ id, table, local: stockee, distant: entrante, source: 'paquet' });
    }
  }
  return resultat;
}

/** Meta row: this installation's name in the packages it writes. */
export const CLE_APPAREIL_EMETTEUR = 'appareil_emetteur';

/** A short name drawn once and kept, so every package from this device carries the same one. */
async function appareilEmetteur(): Promise<string> {
  const lu = await lireMeta(CLE_APPAREIL_EMETTEUR);
  if (lu.ok && typeof lu.valeur === 'string' && lu.valeur !== '') return lu.valeur;
  const nouveau = `appareil-${nouvelUuid().slice(0, 8)}`;
  await ecrireMeta(CLE_APPAREIL_EMETTEUR, nouveau);
  return nouveau;
}

export function construirePaquetSync(
  tables: Readonly<Record<string, readonly Fiche[]>>,
  tombstones: readonly Tombstone[],
  appareil: string,
  genereLe: string,
): PaquetSync {
  const paquet: PaquetSync = { version_format: 1, appareil_emetteur: appareil, genere_le: genereLe, tables: {}, tombstones: [...tombstones] };
  for (const m of CATALOGUE) paquet.tables[m.table] = (tables[m.table] ?? []).filter((f) => f.est_formation !== true);
  return paquet;
}

export async function exporterPaquetSync(services: ServicesFichier): Promise<{ ok: boolean; message: string }> {
  let paquet: PaquetSync;
  try {
    const tombstones = await lireTombstones();
    if (!tombstones.ok) return { ok: false, message: tombstones.message };
    paquet = construirePaquetSync(await lireTablesModules(), tombstones.valeur, await appareilEmetteur(), instantIso());
  } catch (erreur) {
    return { ok: false, message: `Export du paquet de synchronisation impossible : ${descriptionErreur(erreur)}.` };
  }
  const nom = nomFichierPaquet(Date.parse(paquet.genere_le));
  const enregistre = await services.enregistrerFichier(nom, TYPE_JSON, base64Utf8(JSON.stringify(paquet, null, 2)), false);
  if (!enregistre.ok) return { ok: false, message: enregistre.message };
  return { ok: true, message: MESSAGES_PAQUET.exporte(paquet.tombstones.length, enregistre.message) };
}

export interface BilanImport {
  ajoutes: number;
  remplaces: number;
  supprimes: number;
  conflits: ConflitPaquet[];
}

interface PaquetLu {
  tombstones: Tombstone[];
  tables: { table: string; fiches: Record<string, unknown>[] }[];
}

const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The package checked whole before anything is written: an invalid record refuses the file. */
function lirePaquet(texte: string): PaquetLu | null {
  let paquet: unknown;
  try {
    paquet = JSON.parse(texte);
  } catch {
    return null;
  }
  if (!estObjet(paquet)) return null;
  const tables: PaquetLu['tables'] = [];
  const recues = estObjet(paquet.tables) ? paquet.tables : {};
  for (const table of TABLES_MODULES) {
    const liste: unknown = recues[table];
    if (!Array.isArray(liste)) continue;
    const verifiees = verifierFichesRecues(liste);
    if (!verifiees.ok) return null;
    tables.push({ table, fiches: verifiees.fiches });
  }
  return { tombstones: Array.isArray(paquet.tombstones) ? listeTombstones(paquet.tombstones) : [], tables };
}

/**
 * Applies the package's deletions, then merges its tables, in one transaction with its journal
 * entries: a failure leaves the store exactly as it was. Replaced and added records are stored as
 * the package holds them (no version increment); conflicts are handed back for the owner to settle.
 */
export async function importerPaquetSync(
  texte: string,
  utilisateur: string = utilisateurCourant(),
): Promise<ResultatStore<BilanImport & { message: string }>> {
  const paquet = lirePaquet(texte);
  if (!paquet) return echec(MESSAGES_PAQUET.invalide);
  try {
    const bilan = await dansTransaction(TABLES_TOMBSTONES, async (tx): Promise<BilanImport> => {
      const supprimes = await appliquerTombstonesDans(tx, paquet.tombstones, utilisateur);
      const b: BilanImport = { ajoutes: 0, remplaces: 0, supprimes, conflits: [] };
      for (const { table, fiches } of paquet.tables) {
        const magasin = tx.objectStore(table);
        if (table === TABLE_COTISATIONS) await invaliderCumuls(tx);
        const fusion = fusionnerLignes((await magasin.getAll()) as Fiche[], fiches, table);
        await envoyerRequetes([...fusion.ajoutes, ...fusion.remplaces], (f) => magasin.put(avecClesIndex(table, f)));
        b.ajoutes += fusion.ajoutes.length;
        b.remplaces += fusion.remplaces.length;
        b.conflits.push(...fusion.conflits);
      }
      await ajouterEntreeJournal(
        tx,
        utilisateur,
        ACTIONS_JOURNAL.IMPORT_PAQUET_SYNC,
        'paquet_sync',
        `ajoutes=${b.ajoutes};remplaces=${b.remplaces};supprimes=${b.supprimes};conflits=${b.conflits.length}`,
      );
      return b;
    });
    return reussite({
      ...bilan,
      message: MESSAGES_PAQUET.synchronisation(bilan.ajoutes, bilan.remplaces, bilan.supprimes, bilan.conflits.length),
    });
  } catch (erreur) {
    return echec(MESSAGES_PAQUET.echecEcriture(descriptionErreur(erreur)));
  }
}
