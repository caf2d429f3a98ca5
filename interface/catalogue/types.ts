// The shape of the business: every screen, table, document and exchange is written against these types.

export type TypeChamp = 'texte' | 'textarea' | 'date' | 'select' | 'statut' | 'entier' | 'montant' | 'calcule';

/** The values of one record, keyed by field key. Values come from forms, files and peers: read them defensively. */
export type ValeursFiche = Readonly<Record<string, unknown>>;

export interface Champ {
  readonly cle: string;
  readonly libelle: string;
  readonly type: TypeChamp;
  readonly obligatoire?: boolean;
  readonly court?: boolean;
  readonly options?: readonly string[];
  /** Initial value of a new record; also fills an empty imported cell. */
  readonly auto?: () => string;
  /** Value of a "calcule" field, from the record's current values. */
  readonly calcule?: (valeurs: ValeursFiche) => number;
}

export interface Indicateur {
  readonly libelle: string;
  readonly estMontant?: boolean;
  readonly formule: (fiches: readonly ValeursFiche[]) => number;
}

export type SensTri = 'asc' | 'desc';

export interface TriDefaut {
  readonly colonne: string;
  readonly sens: SensTri;
}

export interface DocumentModule {
  readonly id: string;
  readonly nom: string;
  readonly format: 'A4';
  readonly signable: true;
}

export type IdModule = 'module1' | 'module2' | 'module3' | 'module4' | 'module5';

export interface ModuleMetier {
  readonly id: IdModule;
  readonly nom: string;
  readonly nomCourt: string;
  readonly icone: string;
  readonly table: string;
  readonly objetCentral: string;
  /** What one record's printed document is called, when it is not the central object's name. */
  readonly documentFiche?: string;
  readonly champs: readonly Champ[];
  readonly colonnes: readonly string[];
  readonly triDefaut: TriDefaut;
  readonly indicateurs: readonly Indicateur[];
  readonly documents: readonly DocumentModule[];
  readonly exemples: readonly ValeursFiche[];
}
