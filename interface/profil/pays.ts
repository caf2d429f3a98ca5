// Countries the organisation can be in, with their calling code and currency.
export interface Pays {
  readonly nom: string;
  readonly code: string;
  readonly indicatif: string;
  readonly devise: string;
  readonly deviseAffichee: string;
}

function pays(nom: string, code: string, indicatif: string, devise: string, deviseAffichee: string): Pays {
  return Object.freeze({ nom, code, indicatif, devise, deviseAffichee });
}

export const TABLE_PAYS: readonly Pays[] = Object.freeze([
  pays('Cameroun', 'CM', '+237', 'XAF', 'FCFA'),
  pays('République centrafricaine', 'CF', '+236', 'XAF', 'FCFA'),
  pays('République du Congo', 'CG', '+242', 'XAF', 'FCFA'),
  pays('Gabon', 'GA', '+241', 'XAF', 'FCFA'),
  pays('Tchad', 'TD', '+235', 'XAF', 'FCFA'),
  pays('Bénin', 'BJ', '+229', 'XOF', 'FCFA'),
  pays('Burkina Faso', 'BF', '+226', 'XOF', 'FCFA'),
  pays("Côte d'Ivoire", 'CI', '+225', 'XOF', 'FCFA'),
  pays('Mali', 'ML', '+223', 'XOF', 'FCFA'),
  pays('Niger', 'NE', '+227', 'XOF', 'FCFA'),
  pays('Sénégal', 'SN', '+221', 'XOF', 'FCFA'),
  pays('Togo', 'TG', '+228', 'XOF', 'FCFA'),
  pays('République démocratique du Congo', 'CD', '+243', 'CDF', 'CDF'),
]);

export const CODE_PAYS_DEFAUT = 'CG';

export function rechercherPays(code: string): Pays {
  return (
    TABLE_PAYS.find((p) => p.code === code) ??
    (TABLE_PAYS.find((p) => p.code === CODE_PAYS_DEFAUT) as Pays)
  );
}

export function libellePays(p: Pays): string {
  return `${p.nom} (${p.indicatif} — ${p.deviseAffichee})`;
}

export function mentionsPays(p: Pays): string {
  return `${p.nom}\nDevise : ${p.deviseAffichee} (${p.devise})`;
}
