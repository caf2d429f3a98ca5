import { dateDuJour } from '../dates';
import { compte, compteOu } from '../formules';
import { generateurReference } from '../references';
import type { ModuleMetier } from '../types';

export const MODULE_MEMBRES: ModuleMetier = {
  id: 'module4',
  nom: 'Répertoire des membres, commerçants, garants et contacts du groupe',
  nomCourt: 'Membres & Garants',
  icone: 'equipe',
  table: 'membres_tontine',
  objetCentral: 'Fiche membre',
  champs: [
    { cle: 'code_membre', libelle: 'N° membre', type: 'texte', obligatoire: true, court: true, auto: generateurReference('MEM') },
    { cle: 'nom_complet', libelle: 'Nom complet membre', type: 'texte', obligatoire: true },
    {
      cle: 'role_membre',
      libelle: 'Rôle dans le groupe',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Membre cotisant (1 part)',
        'Membre double part (2 parts)',
        'Présidente / Responsable',
        'Trésorière / Caissière',
        'Commissaire aux comptes',
      ],
    },
    { cle: 'telephone', libelle: 'Téléphone / WhatsApp', type: 'texte', obligatoire: true, court: true },
    { cle: 'activite_quartier', libelle: 'Activité & marché / quartier', type: 'texte', obligatoire: true, court: true },
    { cle: 'nom_garant', libelle: 'Parrain / Garant moral', type: 'texte', obligatoire: true, court: true },
    { cle: 'date_adhesion', libelle: 'Date adhésion', type: 'date', obligatoire: true, court: true, auto: dateDuJour },
    {
      cle: 'statut',
      libelle: 'Statut membre',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Actif — À jour', 'Déjà servi (doit finir cycle)', 'Sous surveillance retard', 'Sorti fin de cycle'],
    },
    {
      cle: 'observations',
      libelle: "Pièce d'identité, numéro Mobile Money vérifié & historique sérieux",
      type: 'textarea',
    },
  ],
  colonnes: ['code_membre', 'nom_complet', 'role_membre', 'telephone', 'nom_garant', 'statut'],
  triDefaut: { colonne: 'nom_complet', sens: 'asc' },
  indicateurs: [
    { libelle: 'Membres & Garants (Actif — À jour)', formule: compteOu('statut', ['Actif — À jour']) },
    { libelle: 'Total membres & garants', formule: compte },
  ],
  documents: [
    {
      id: 'annuaire-membres-garants-a4',
      nom: 'Liste officielle des membres, rôles et garants de la tontine A4',
      format: 'A4',
      signable: true,
    },
  ],
  // Telephone numbers are fictitious.
  exemples: [
    {
      code_membre: 'MBR-MZB-001',
      nom_complet: 'Maman Hortense Bazolo',
      role_membre: 'Membre double part (2 parts)',
      telephone: '+242 06 612 34 56',
      activite_quartier: 'Grossiste manioc & vivres — Marché Total',
      nom_garant: 'Maman Yvonne Dianzinga (Présidente)',
      date_adhesion: '05/01/2026',
      statut: 'Déjà servi (doit finir cycle)',
      observations: 'Membre exemplaire depuis 3 cycles ; servie au Tour #8, reste 4 séances à honorer.',
    },
    {
      code_membre: 'MBR-MZB-002',
      nom_complet: 'M. Fulbert Samba',
      role_membre: 'Membre cotisant (1 part)',
      telephone: '+242 05 523 45 67',
      activite_quartier: 'Quincaillerie & pièces — Poto-Poto',
      nom_garant: 'M. Landry Mbemba (Trésorier)',
      date_adhesion: '12/01/2026',
      statut: 'Actif — À jour',
      observations: 'Paiements réguliers par MTN Mobile Money ; tour de levée prévu semaine 11.',
    },
    {
      code_membre: 'MBR-MZB-003',
      nom_complet: 'Mme Viviane Tchicaya',
      role_membre: 'Trésorière / Caissière',
      telephone: '+242 06 634 56 78',
      activite_quartier: 'Comptable PME — Centre-Ville',
      nom_garant: 'M. Gildas Okemba',
      date_adhesion: '02/01/2026',
      statut: 'Actif — À jour',
      observations: 'Co-signataire du cahier de caisse et des décharges de remise de cagnotte.',
    },
  ],
};
