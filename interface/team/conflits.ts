// Synchronisation conflicts: two versions of one record, and how the owner's device settles them.
import { estTableModule, trouverModuleParTable } from '../catalogue';
import {
  ACTIONS_JOURNAL,
  ajouterEntreeJournal,
  avecClesIndex,
  CLES_INDEX,
  dansTransaction,
  descriptionErreur,
  ecrituresCumuls,
  instantIso,
  nouvelUuid,
  TABLE_JOURNAL,
  tablesCumuls,
  utilisateurCourant,
  type Fiche,
} from '../store';

export type SourceConflit = 'wifi' | 'paquet';
export type ChoixConflit = 'local' | 'distant';

/** One pending conflict: the version held here and the other one (the server's or the package's). */
export interface ConflitSync {
  readonly id: string;
  readonly table: string;
  readonly local: Readonly<Record<string, unknown>>;
  readonly distant: Readonly<Record<string, unknown>>;
  readonly source: SourceConflit;
}

export type ResultatResolution = { ok: true; message: string } | { ok: false; message: string };

export const TEXTES_CONFLITS = {
  titreDialogue: 'Résolution de conflit de synchronisation',
  explication:
    "Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la version à conserver : aucune donnée n'est écrasée silencieusement.",
  reporter: 'Reporter',
  prendreDistant: 'Prendre la version distante',
  garderLocal: 'Garder ma version locale',
  colonneChamp: 'Champ',
  valeurAbsente: '—',
} as const;

export const LIBELLES_SOURCE: Readonly<Record<SourceConflit, string>> = {
  wifi: 'Conflit Wi-Fi (HTTP 409)',
  paquet: 'Conflit paquet local (.json)',
};

export const titreConflits = (restants: number): string =>
  `Conflit de synchronisation (${restants} restant${restants > 1 ? 's' : ''})`;

export const colonneLocale = (version: number): string => `Ma version locale (v${version})`;
export const colonneDistante = (version: number): string => `Version distante / Maître (v${version})`;

export const messageConflitResolu = (id: string, choix: ChoixConflit): string =>
  `Conflit résolu sur ${id.slice(0, 10)} (${choix === 'local' ? 'version locale conservée' : 'version distante appliquée'}).`;

export const messageTableConflitInconnue = (table: string): string =>
  `Conflit non résolu : la table « ${table} » n'existe pas sur cet appareil.`;

/** Properties every stored record carries for bookkeeping or the store's indexes: never compared. */
export const PROPRIETES_COMPTABLES: ReadonlySet<string> = new Set([
  ...CLES_INDEX,
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
]);

/** A record's version, 1 when it carries none. */
export function versionConflit(fiche: Readonly<Record<string, unknown>>): number {
  const v = fiche.version_enregistrement;
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 ? v : 1;
}

export function nomModuleConflit(table: string): string {
  return trouverModuleParTable(table)?.nom ?? table;
}

function texteValeur(valeur: unknown): string {
  if (valeur === undefined || valeur === null || valeur === '') return TEXTES_CONFLITS.valeurAbsente;
  if (typeof valeur === 'object') return JSON.stringify(valeur);
  return String(valeur);
}

export interface LigneComparaison {
  readonly cle: string;
  readonly libelle: string;
  readonly local: string;
  readonly distant: string;
  readonly differe: boolean;
}

/** One row per compared property: the local version's first, in their order, then those only in the other. */
export function lignesComparaison(conflit: Pick<ConflitSync, 'table' | 'local' | 'distant'>): LigneComparaison[] {
  const champs = trouverModuleParTable(conflit.table)?.champs ?? [];
  const cles = [...new Set([...Object.keys(conflit.local), ...Object.keys(conflit.distant)])].filter(
    (cle) => !PROPRIETES_COMPTABLES.has(cle),
  );
  return cles.map((cle) => {
    const local = texteValeur(conflit.local[cle]);
    const distant = texteValeur(conflit.distant[cle]);
    return { cle, libelle: champs.find((c) => c.cle === cle)?.libelle ?? cle, local, distant, differe: local !== distant };
  });
}

/** The record kept by a settlement: the chosen version above both, with a new identity of change. */
export function ficheRetenue(
  conflit: ConflitSync,
  choix: ChoixConflit,
  maintenant: string,
  opUuid: string,
): Record<string, unknown> {
  const version = Math.max(versionConflit(conflit.local), versionConflit(conflit.distant)) + 1;
  const choisie = choix === 'local' ? conflit.local : conflit.distant;
  return { ...choisie, id: conflit.id, version_enregistrement: version, op_uuid: opUuid, modifie_le: maintenant };
}

/**
 * The owner's device settles a conflict by writing the kept record straight into its table — the
 * write path would journal a plain change and move tombstones — with its own journal entry in the
 * same transaction.
 */
export async function resoudreConflit(
  conflit: ConflitSync,
  choix: ChoixConflit,
  utilisateur: string = utilisateurCourant(),
): Promise<ResultatResolution> {
  if (!estTableModule(conflit.table)) return { ok: false, message: messageTableConflitInconnue(conflit.table) };
  const fiche = ficheRetenue(conflit, choix, instantIso(), nouvelUuid());
  const action = choix === 'local' ? ACTIONS_JOURNAL.CONFLIT_RESOLU_LOCAL : ACTIONS_JOURNAL.CONFLIT_RESOLU_DISTANT;
  try {
    await dansTransaction([conflit.table, TABLE_JOURNAL, ...tablesCumuls(conflit.table)], async (tx) => {
      const magasin = tx.objectStore(conflit.table);
      const avant = (await magasin.get(conflit.id)) as Fiche | undefined;
      const nouvelle = avecClesIndex(conflit.table, fiche);
      await Promise.all([magasin.put(nouvelle), ...(await ecrituresCumuls(tx, conflit.table, [{ avant, apres: nouvelle }])).map((ecrire) => ecrire())]);
      await ajouterEntreeJournal(tx, utilisateur, action, `${conflit.table}:${conflit.id}`, `version=${String(fiche.version_enregistrement)}`);
    });
  } catch (erreur) {
    return { ok: false, message: `Résolution du conflit impossible : ${descriptionErreur(erreur)}.` };
  }
  return { ok: true, message: messageConflitResolu(conflit.id, choix) };
}
