// Option lists shared by several modules.

/** Tontine groups a contribution or a payout is attached to: a fixed list, not linked to the group records. */
export const NOMS_GROUPES = [
  'Tontine Femmes Marché Total',
  'Tontine Commerçants Poto-Poto',
  'Épargne Collègues Bureau',
  'Tontine Solidarité Quartier',
  'Tontine Projets & Commerce',
] as const;

export const MODES_PAIEMENT = [
  'Espèces (séance)',
  'MTN Mobile Money',
  'Airtel Money',
  'Orange Money',
  'Wave',
  'Virement bancaire',
] as const;
