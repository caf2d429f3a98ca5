import { dateDuJour } from '../dates';
import { compte, entreesCaisse, soldeCaisse, sortiesCaisse } from '../formules';
import { generateurReference } from '../references';
import type { ModuleMetier } from '../types';
import { MODES_PAIEMENT } from './listes';

export const MODULE_CAISSE: ModuleMetier = {
  id: 'module5',
  nom: 'Caisse de secours, épargne collective, prêts solidaires et trésorerie',
  nomCourt: 'Caisse Secours',
  icone: 'banque',
  table: 'caisse_secours',
  objetCentral: 'Opération secours',
  champs: [
    { cle: 'numero_piece', libelle: 'N° pièce caisse', type: 'texte', obligatoire: true, court: true, auto: generateurReference('CAI') },
    { cle: 'date_operation', libelle: 'Date opération', type: 'date', obligatoire: true, court: true, auto: dateDuJour },
    {
      cle: 'type_operation',
      libelle: 'Type mouvement',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Cotisation fonds de secours',
        'Amende / Pénalité de retard',
        'Remboursement prêt solidaire',
        'Aide sociale (deuil / naissance / santé)',
        'Prêt court terme accordé à un membre',
      ],
    },
    { cle: 'libelle_operation', libelle: 'Motif & membre concerné', type: 'texte', obligatoire: true },
    { cle: 'montant', libelle: 'Montant', type: 'montant', obligatoire: true, court: true },
    { cle: 'mode_paiement', libelle: 'Mode', type: 'select', obligatoire: true, court: true, options: MODES_PAIEMENT },
    { cle: 'reference_pv', libelle: 'Réf. séance / PV', type: 'texte', court: true },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Validée (Bureau)', 'En attente justificatif', 'Clôturée'],
    },
    { cle: 'observations', libelle: 'Signatures Présidente & Trésorière, échéance remboursement', type: 'textarea' },
  ],
  colonnes: ['numero_piece', 'date_operation', 'type_operation', 'libelle_operation', 'montant', 'mode_paiement'],
  triDefaut: { colonne: 'date_operation', sens: 'desc' },
  indicateurs: [
    { libelle: 'Entrées secours & remb.', estMontant: true, formule: entreesCaisse },
    { libelle: 'Aides & prêts sortis', estMontant: true, formule: sortiesCaisse },
    { libelle: 'Solde caisse secours', estMontant: true, formule: soldeCaisse },
    { libelle: 'Total mouvements', formule: compte },
  ],
  documents: [
    {
      id: 'bilan-caisse-secours-a4',
      nom: 'État officiel de la caisse de secours et trésorerie collective A4',
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      numero_piece: 'SEC-MZB-001',
      date_operation: '28/11/2026',
      type_operation: 'Cotisation fonds de secours',
      libelle_operation: 'Collecte secours Séance #08 — 12 membres Marché Total',
      montant: 24000,
      mode_paiement: 'Espèces (séance)',
      reference_pv: 'PV-SEA-008',
      statut: 'Validée (Bureau)',
      observations: '12 x 2 000 FCFA déposés dans la caisse de solidarité ; comptage contradictoire effectué.',
    },
    {
      numero_piece: 'SEC-MZB-002',
      date_operation: '25/11/2026',
      type_operation: 'Remboursement prêt solidaire',
      libelle_operation: 'Remboursement capital + intérêt 5 % — M. Fulbert Samba',
      montant: 105000,
      mode_paiement: 'MTN Mobile Money',
      reference_pv: 'PRT-2026-04',
      statut: 'Clôturée',
      observations: 'Prêt de 100 000 FCFA soldé intégralement dans le délai de 30 jours convenu.',
    },
    {
      numero_piece: 'SEC-MZB-003',
      date_operation: '22/11/2026',
      type_operation: 'Aide sociale (deuil / naissance / santé)',
      libelle_operation: 'Enveloppe solidarité naissance — Mme Rosine Ebata',
      montant: 30000,
      mode_paiement: 'Espèces (séance)',
      reference_pv: 'PV-AID-003',
      statut: 'Validée (Bureau)',
      observations: "Enveloppe votée à l'unanimité conformément à l'article 9 du règlement intérieur.",
    },
  ],
};
