// Runs one automatic backup when the schedule says it is due: the content of a manual backup,
// sealed to the set-up's public key, written to every chosen folder, then each folder trimmed by
// the retention rule. Nothing is asked of anyone; a folder that fails is noted and the others
// still get their file.
import { ecrireMeta, ecrireParametre, lireDernieresEntreesJournal, lireMeta, lireParametre } from '../store';
import type { ContenuSauvegarde } from '../store/sauvegarde/chiffrement';
import type { OptionsScellement, PaireScellement } from '../store/sauvegarde/scellee';
import type { ResultatStore } from '../store/resultat';
import { sauvegardeDue, type Occasion } from './calendrier';
import { hoteSauvegardesAuto, type HoteSauvegardesAuto } from './hote';
import { contenuDuStore, MESSAGE_ECHEC_PREPARATION, preparerDansOuvrier, preparerFichier, type FichierPrepare } from './preparation';
import { sauvegardesARetirer } from './retention';

/** Settings row: the public key and the secret key wrapped under the passphrase, nothing else. */
export const CLE_SAUVEGARDES_AUTO = 'sauvegardes_auto';
/** Meta row: how the last attempt went. Never part of a backup. */
export const CLE_DERNIERE_SAUVEGARDE_AUTO = 'derniere_sauvegarde_auto';

export interface EchecDossier {
  readonly libelle: string;
  readonly message: string;
}

export interface DerniereSauvegardeAuto {
  /** The last backup that reached at least one folder; null before the first. */
  readonly reussie: { readonly ms: number; readonly dossiers: readonly string[]; readonly tete: string | null } | null;
  /** The folders the last attempt could not write to. */
  readonly echecs: readonly EchecDossier[];
}

export type BilanSauvegardeAuto =
  | { readonly type: 'pas-due' }
  | { readonly type: 'faite'; readonly nomFichier: string; readonly reussis: readonly string[]; readonly echecs: readonly EchecDossier[] }
  | { readonly type: 'echec'; readonly message: string };

export interface DependancesSauvegardeAuto {
  readonly hote: HoteSauvegardesAuto;
  maintenant(): number;
  lirePaire(): Promise<PaireScellement | null>;
  lireDerniere(): Promise<DerniereSauvegardeAuto | null>;
  memoriserDerniere(d: DerniereSauvegardeAuto): Promise<void>;
  /** The journal's newest hash: the data changed when it moved. */
  teteJournal(): Promise<string | null>;
  contenu(exporteLe: string): Promise<ContenuSauvegarde>;
  /** The sealed file made elsewhere (a worker); without it, made here from `contenu`. */
  preparer?(paire: PaireScellement, ms: number): Promise<ResultatStore<FichierPrepare>>;
  readonly scellement?: OptionsScellement;
}

export const MESSAGES_SAUVEGARDE_AUTO = {
  aucunDossier: "Sauvegarde automatique : aucun dossier n'a pu recevoir le fichier.",
  echecDossiers: (echecs: readonly EchecDossier[]) =>
    `Sauvegarde automatique non écrite dans ${echecs.map((e) => `« ${e.libelle} » (${e.message})`).join(', ')}.`,
  echecPreparation: MESSAGE_ECHEC_PREPARATION,
} as const;

const estPaire = (v: unknown): v is PaireScellement =>
  typeof v === 'object' && v !== null && typeof (v as PaireScellement).cle_publique === 'string' && typeof (v as PaireScellement).cle_secrete_protegee === 'object';

function lireDerniereDe(v: unknown): DerniereSauvegardeAuto | null {
  if (typeof v !== 'object' || v === null) return null;
  const d = v as Partial<DerniereSauvegardeAuto>;
  const r = d.reussie;
  const reussie = r && typeof r.ms === 'number' && Array.isArray(r.dossiers) ? { ms: r.ms, dossiers: r.dossiers, tete: typeof r.tete === 'string' ? r.tete : null } : null;
  return { reussie, echecs: Array.isArray(d.echecs) ? d.echecs : [] };
}

export const lirePaireScellement = async (): Promise<PaireScellement | null> => {
  const lu = await lireParametre(CLE_SAUVEGARDES_AUTO);
  return lu.ok && estPaire(lu.valeur) ? lu.valeur : null;
};

export const memoriserPaireScellement = (paire: PaireScellement): Promise<ResultatStore<void>> => ecrireParametre(CLE_SAUVEGARDES_AUTO, paire);

export const lireDerniereSauvegardeAuto = async (): Promise<DerniereSauvegardeAuto | null> => {
  const lu = await lireMeta(CLE_DERNIERE_SAUVEGARDE_AUTO);
  return lu.ok ? lireDerniereDe(lu.valeur) : null;
};

/** The store and the host as the program runs them. */
export function dependancesReelles(): DependancesSauvegardeAuto {
  return {
    hote: hoteSauvegardesAuto(),
    maintenant: () => Date.now(),
    lirePaire: lirePaireScellement,
    lireDerniere: lireDerniereSauvegardeAuto,
    memoriserDerniere: async (d) => {
      await ecrireMeta(CLE_DERNIERE_SAUVEGARDE_AUTO, d);
    },
    teteJournal: async () => {
      const lu = await lireDernieresEntreesJournal(1);
      return lu.ok ? (lu.valeur[0]?.hash_courant ?? null) : null;
    },
    contenu: contenuDuStore,
    preparer: typeof Worker === 'undefined' ? undefined : (paire, ms) => preparerDansOuvrier({ paire, ms }),
  };
}

/** Older files go only once this folder lists the new one; a failed removal waits for the next backup. */
async function retenir(hote: HoteSauvegardesAuto, dossier: string, nouveau: string): Promise<void> {
  const noms = await hote.lister(dossier);
  if (!noms.ok) return;
  for (const nom of sauvegardesARetirer(noms.valeur, nouveau)) await hote.supprimer(dossier, nom);
}

export async function executerSauvegardeAuto(occasion: Occasion, deps: DependancesSauvegardeAuto): Promise<BilanSauvegardeAuto> {
  const paire = await deps.lirePaire();
  const [derniere, tete] = await Promise.all([deps.lireDerniere(), deps.teteJournal()]);
  const maintenantMs = deps.maintenant();
  const reussie = derniere?.reussie ?? null;
  const due = sauvegardeDue(occasion, {
    configuree: paire !== null,
    derniereReussieMs: reussie?.ms ?? null,
    modifieeDepuis: reussie === null || reussie.tete !== tete,
    maintenantMs,
  });
  if (!due || !paire) return { type: 'pas-due' };

  const dossiers = await deps.hote.dossiers();
  if (!dossiers.ok) {
    await deps.memoriserDerniere({ reussie, echecs: [{ libelle: 'Documents', message: dossiers.message }] });
    return { type: 'echec', message: dossiers.message };
  }
  const fichier = deps.preparer ? await deps.preparer(paire, maintenantMs) : await preparerFichier(paire, maintenantMs, deps.contenu, deps.scellement);
  if (!fichier.ok) return { type: 'echec', message: fichier.message };

  const reussis: string[] = [];
  const echecs: EchecDossier[] = [];
  for (const dossier of dossiers.valeur) {
    const ecrit = await deps.hote.ecrire(dossier.chemin, fichier.valeur.nom, fichier.valeur.base64);
    if (!ecrit.ok) {
      echecs.push({ libelle: dossier.libelle, message: ecrit.message });
      continue;
    }
    reussis.push(dossier.libelle);
    await retenir(deps.hote, dossier.chemin, fichier.valeur.nom);
  }
  await deps.memoriserDerniere({ reussie: reussis.length > 0 ? { ms: maintenantMs, dossiers: reussis, tete } : reussie, echecs });
  return { type: 'faite', nomFichier: fichier.valeur.nom, reussis, echecs };
}

let enCours: Promise<unknown> = Promise.resolve();

/** One backup at a time: an occasion that comes while one runs waits for it, then reads the store afresh. */
export function lancerSauvegardeAuto(occasion: Occasion, deps: DependancesSauvegardeAuto = dependancesReelles()): Promise<BilanSauvegardeAuto> {
  const suivante = enCours.then(
    () => executerSauvegardeAuto(occasion, deps),
    () => executerSauvegardeAuto(occasion, deps),
  );
  enCours = suivante.catch(() => undefined);
  return suivante;
}

/** What the owner reads after a run: null when there is nothing to say. */
export function messageBilan(bilan: BilanSauvegardeAuto): string | null {
  if (bilan.type === 'echec') return bilan.message;
  if (bilan.type !== 'faite' || bilan.echecs.length === 0) return null;
  return bilan.reussis.length === 0 ? `${MESSAGES_SAUVEGARDE_AUTO.aucunDossier} ${MESSAGES_SAUVEGARDE_AUTO.echecDossiers(bilan.echecs)}` : MESSAGES_SAUVEGARDE_AUTO.echecDossiers(bilan.echecs);
}
