// How journal entries and verification results read on screen: a treasurer reads them aloud at a
// meeting, so an entry says what happened and to which receipt, member and sum, in local time.
// The stored entries and their chain are untouched: only their reading is built here.
import { formaterDateFr, formaterMontant, texteDe, trouverModuleParTable } from '../../catalogue';
import type { ActionJournal, EntreeJournal, ResultatVerificationJournal } from '../../store';

export const NOMBRE_ENTREES_AFFICHEES = 80;

const deux = (n: number): string => String(n).padStart(2, '0');

/** "2026-12-13T14:02:13.123Z" → "13/12/2026 15:02:13" in the device's time zone (here UTC+1). */
export function horodatageAffiche(horodatage: string): string {
  const d = new Date(horodatage);
  if (Number.isNaN(d.getTime())) return horodatage;
  return `${formaterDateFr(d)} ${deux(d.getHours())}:${deux(d.getMinutes())}:${deux(d.getSeconds())}`;
}

export function empreinteCourte(hash: string): string {
  return hash.slice(0, 12);
}

export function messageVerification(r: ResultatVerificationJournal): string {
  return r.intact ? `Chaîne SHA-256 intacte (${r.total} entrées).` : `Anomalie détectée à l'index ${r.anomalieIndex ?? 0}.`;
}

/**
 * A verdict holds for the journal it read: once the journal has grown, a list loaded anew no longer
 * shows it. `tete` is the newest entry's hash when the verdict was reached (null: empty journal).
 */
export interface Verdict {
  readonly texte: string;
  readonly intact: boolean;
  readonly tete: string | null;
}

export const teteDe = (entreesRecentesDabord: readonly EntreeJournal[]): string | null => entreesRecentesDabord[0]?.hash_courant ?? null;

export function verdictValable(verdict: Verdict | null, entreesRecentesDabord: readonly EntreeJournal[]): Verdict | null {
  return verdict && verdict.tete === teteDe(entreesRecentesDabord) ? verdict : null;
}

/** Every action name, in words: a new action does not type-check until it has its words. */
export const ACTIONS_EN_MOTS: Readonly<Record<ActionJournal, string>> = {
  CREATION: 'Création',
  MODIFICATION: 'Modification',
  SUPPRESSION_GROUPEE: 'Suppression',
  ANNULATION_SUPPRESSION: 'Suppression annulée',
  SYNC_TOMBSTONES: 'Suppressions reçues par synchronisation',
  GENERATION_EXEMPLES: 'Exemples générés',
  EFFACEMENT_EXEMPLES: 'Exemples effacés',
  RESTAURATION_SAUVEGARDE: 'Sauvegarde restaurée',
  CONFLIT_RESOLU_LOCAL: 'Conflit réglé : version de cet appareil gardée',
  CONFLIT_RESOLU_DISTANT: 'Conflit réglé : version reçue appliquée',
  INITIALISATION: 'Compte propriétaire créé',
  MAJ_PARAMETRES: 'Paramètres enregistrés',
  DEMARRAGE_WIFI_LOCAL: 'Serveur Wi-Fi démarré',
  ARRET_WIFI_LOCAL: 'Serveur Wi-Fi arrêté',
  AJOUT_COLLABORATEUR: 'Collaborateur ajouté',
  REVOCATION_COLLAB: 'Collaborateur désactivé',
  REACTIVATION_COLLAB: 'Collaborateur réactivé',
  REVOCATION_APPAREIL_WIFI: 'Appareil déconnecté',
  INVITATION_VALIDEE: 'Invitation validée',
  IMPORT_PAQUET_SYNC: 'Paquet de synchronisation importé',
  TIRAGE_TOURS: 'Tirage au sort des tours',
  ECHANGE_TOURS: 'Tours échangés',
  IMPORT_MOBILE_MONEY: 'Reçus Mobile Money créés',
};

export const actionEnMots = (action: string): string => (ACTIONS_EN_MOTS as Readonly<Record<string, string>>)[action] ?? action;

/** Fixed targets, in words. */
const CIBLES_EN_MOTS: Readonly<Record<string, string>> = {
  tous_modules: 'Tous les modules',
  base_locale: 'Toutes les fiches de cet appareil',
  sync_locale: 'Fiches de cet appareil',
  structure: "Profil de l'organisation",
  appareil_maitre: 'Cet appareil (appareil principal)',
  serveur_lan: 'Serveur Wi-Fi local',
};

/** Which property names the person and which holds the sum, for each module's records. */
const PERSONNE_ET_SOMME: Readonly<Record<string, { readonly personne: string; readonly somme?: string }>> = {
  cotisations_tontine: { personne: 'nom_membre', somme: 'montant_verse' },
  groupes_tontine: { personne: 'intitule_groupe', somme: 'montant_total' },
  levees_rotatives: { personne: 'beneficiaire', somme: 'montant_verse' },
  membres_tontine: { personne: 'nom_complet' },
  caisse_secours: { personne: 'libelle_operation', somme: 'montant' },
};

const nombreDans = (details: string, cle: string): string | null => new RegExp(`(?:^|;)${cle}=(\\d+)`).exec(details)?.[1] ?? null;
const fiches = (n: string): string => `${n} fiche${n === '1' ? '' : 's'}`;

/**
 * What an entry concerns, in words: a record by its module's object, reference, person and sum
 * (`fiche` is the record as stored now, absent once deleted); a table by its module's name.
 */
export function cibleEnMots(entree: Pick<EntreeJournal, 'cible' | 'details'>, fiche: Readonly<Record<string, unknown>> | undefined, devise: string): string {
  const { cible, details } = entree;
  const deuxPoints = cible.indexOf(':');
  const module = deuxPoints > 0 ? trouverModuleParTable(cible.slice(0, deuxPoints)) : undefined;
  if (module) {
    const id = cible.slice(deuxPoints + 1);
    if (!fiche) return `${module.objetCentral} (fiche supprimée depuis, n° interne ${id.slice(0, 8)})`;
    const regle = PERSONNE_ET_SOMME[module.table];
    const morceaux = [
      `${module.objetCentral} ${texteDe(fiche[module.colonnes[0] ?? '']).trim()}`.trim(),
      regle ? texteDe(fiche[regle.personne]).trim() : '',
      regle?.somme && texteDe(fiche[regle.somme]).trim() !== '' ? formaterMontant(fiche[regle.somme], devise) : '',
    ];
    return morceaux.filter((m) => m !== '').join(' — ');
  }
  const table = trouverModuleParTable(cible);
  const nb = nombreDans(details, 'nb');
  if (table) return nb ? `${table.nomCourt} — ${fiches(nb)}` : table.nomCourt;
  const fixe = CIBLES_EN_MOTS[cible];
  if (fixe) {
    const lignes = nombreDans(details, 'lignes');
    if (lignes) return `${fixe} — ${fiches(lignes)}`;
    return nb ? `${fixe} — ${fiches(nb)}` : fixe;
  }
  return cible;
}
