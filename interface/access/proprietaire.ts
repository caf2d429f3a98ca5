// Creation of the owner account, once, on the first start of the main device.
import {
  ACTIONS_JOURNAL,
  ajouterEntreeJournal,
  CLE_STRUCTURE,
  dansTransaction,
  descriptionErreur,
  instantIso,
  nouvelUuid,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_PARAMETRES,
} from '../store';
import { ROLE_PROPRIETAIRE, type Compte } from './compte';
import { deriverHachage, genererSelHex } from './derivation';
import type { StructureInitiale } from './premier-demarrage';

export const MESSAGES_PROPRIETAIRE = {
  dejaCree: 'Le compte Propriétaire existe déjà sur cet appareil.',
  enCours: 'La création du compte Propriétaire est déjà en cours.',
  echec: 'Création du compte Propriétaire impossible',
} as const;

export type ResultatCreationProprietaire = { ok: true; compte: Compte } | { ok: false; message: string };

class RefusCreation extends Error {}

let creationEnCours = false;

/**
 * A second call while the first one derives is refused here, and the store is checked again inside
 * the writing transaction, so the device never ends up with two owners.
 */
export async function creerProprietaire(
  identifiant: string,
  pin: string,
  structure: StructureInitiale,
  deriver: (texte: string, selHex: string) => Promise<string> = deriverHachage,
): Promise<ResultatCreationProprietaire> {
  if (creationEnCours) return { ok: false, message: MESSAGES_PROPRIETAIRE.enCours };
  creationEnCours = true;
  try {
    const sel_hex = genererSelHex();
    const pin_hash_hex = await deriver(pin, sel_hex);
    const compte: Compte = {
      id: nouvelUuid(),
      identifiant,
      nom_affiche: identifiant,
      nom_complet: structure.signataireNom !== '' ? structure.signataireNom : identifiant,
      role: ROLE_PROPRIETAIRE,
      sel_hex,
      pin_hash_hex,
      actif: true,
      cree_le: instantIso(),
    };
    // Account, profile and INITIALISATION land together or not at all.
    await dansTransaction([TABLE_COMPTES, TABLE_PARAMETRES, TABLE_JOURNAL], async (tx) => {
      const comptes = tx.objectStore(TABLE_COMPTES);
      if ((await comptes.index('role').count(ROLE_PROPRIETAIRE)) > 0) throw new RefusCreation();
      await comptes.add(compte);
      await tx.objectStore(TABLE_PARAMETRES).put({ cle: CLE_STRUCTURE, valeur: structure });
      await ajouterEntreeJournal(tx, identifiant, ACTIONS_JOURNAL.INITIALISATION, 'appareil_maitre', structure.nomOrganisme);
    });
    return { ok: true, compte };
  } catch (erreur) {
    if (erreur instanceof RefusCreation) return { ok: false, message: MESSAGES_PROPRIETAIRE.dejaCree };
    return { ok: false, message: `${MESSAGES_PROPRIETAIRE.echec} : ${descriptionErreur(erreur)}.` };
  } finally {
    creationEnCours = false;
  }
}
