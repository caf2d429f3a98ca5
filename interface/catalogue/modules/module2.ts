import { compte, compteOu, produitBorne, sommeDe } from '../formules';
import { generateurReference } from '../references';
import type { ModuleMetier } from '../types';

export const MODULE_GROUPES: ModuleMetier = {
  id: 'module2',
  nom: 'Barème des groupes, parts de cotisation, cycles et règles de tontine',
  nomCourt: 'Groupes & Règles',
  icone: 'liste',
  table: 'groupes_tontine',
  objetCentral: 'Groupe tontine',
  champs: [
    { cle: 'code_groupe', libelle: 'Code groupe', type: 'texte', obligatoire: true, court: true, auto: generateurReference('GRO') },
    { cle: 'intitule_groupe', libelle: 'Nom du groupe / cycle', type: 'texte', obligatoire: true },
    {
      cle: 'periodicite',
      libelle: 'Rythme séances',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Hebdomadaire (chaque semaine)',
        'Bimensuelle (tous les 15 jours)',
        'Mensuelle (chaque fin de mois)',
        'Journalière (marché)',
      ],
    },
    { cle: 'quantite', libelle: 'Nb parts actives', type: 'entier', obligatoire: true, court: true },
    { cle: 'prix_unitaire', libelle: 'Mise par part', type: 'montant', obligatoire: true, court: true },
    { cle: 'montant_total', libelle: 'Cagnotte / levée', type: 'calcule', court: true, calcule: produitBorne },
    { cle: 'frais_secours', libelle: 'Part secours / séance', type: 'montant', obligatoire: true, court: true },
    {
      cle: 'statut',
      libelle: 'Statut cycle',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Cycle en cours', 'Inscriptions ouvertes', 'Cycle clôturé'],
    },
    { cle: 'observations', libelle: 'Règlement intérieur, pénalité de retard & mode de tirage au sort', type: 'textarea' },
  ],
  colonnes: ['code_groupe', 'intitule_groupe', 'periodicite', 'quantite', 'prix_unitaire', 'montant_total'],
  triDefaut: { colonne: 'code_groupe', sens: 'asc' },
  indicateurs: [
    { libelle: 'Cagnottes par cycle', estMontant: true, formule: sommeDe('montant_total') },
    { libelle: 'Cycles en cours', formule: compteOu('statut', ['Cycle en cours']) },
    { libelle: 'Total groupes', formule: compte },
  ],
  documents: [
    {
      id: 'reglement-bareme-tontine-a4',
      nom: 'Règlement intérieur et barème officiel du groupe tontine A4',
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      code_groupe: 'GRP-MZB-001',
      intitule_groupe: 'Tontine Femmes Marché Total — Cycle 2026',
      periodicite: 'Hebdomadaire (chaque semaine)',
      quantite: 12,
      prix_unitaire: 25000,
      frais_secours: 2000,
      statut: 'Cycle en cours',
      observations: 'Réunion chaque samedi à 09 h 00 ; amende retard 1 000 FCFA versée en caisse de secours.',
    },
    {
      code_groupe: 'GRP-MZB-002',
      intitule_groupe: 'Tontine Commerçants Poto-Poto — Grossistes',
      periodicite: 'Hebdomadaire (chaque semaine)',
      quantite: 12,
      prix_unitaire: 50000,
      frais_secours: 5000,
      statut: 'Cycle en cours',
      observations: 'Cagnotte hebdomadaire 600 000 FCFA remise le dimanche après vérification complète.',
    },
    {
      code_groupe: 'GRP-MZB-003',
      intitule_groupe: 'Épargne Collègues Bureau — Projets 2026',
      periodicite: 'Mensuelle (chaque fin de mois)',
      quantite: 10,
      prix_unitaire: 100000,
      frais_secours: 5000,
      statut: 'Cycle en cours',
      observations: 'Levée mensuelle de 1 000 000 FCFA versée le 02 de chaque mois après paie.',
    },
  ],
};
