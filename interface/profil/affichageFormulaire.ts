// Height of inputs and space under labels, per layout and per account.
export interface AffichageFormulaire {
  readonly hauteurChampPx: number;
  readonly espacementLibellePx: number;
}

interface AffichageStocke extends AffichageFormulaire {
  readonly personnaliseParUtilisateur: boolean;
  readonly versionSchema: 2;
}

export const HAUTEUR_MIN = 40;
export const HAUTEUR_MAX = 56;
export const ESPACEMENT_MIN = 2;
export const ESPACEMENT_MAX = 16;

const CLE_TELEPHONE = 'kovali-form-affichage-android';
const CLE_AUTRE = 'kovali-form-affichage';

export function cleAffichage(dispositionTelephone: boolean): string {
  return dispositionTelephone ? CLE_TELEPHONE : CLE_AUTRE;
}

export function affichageParDefaut(dispositionTelephone: boolean): AffichageFormulaire {
  return dispositionTelephone ? { hauteurChampPx: 40, espacementLibellePx: 2 } : { hauteurChampPx: 44, espacementLibellePx: 8 };
}

function borner(n: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, n));
}

/** Not a number, or 0, means "not set". */
function nombreOuDefaut(valeur: unknown, defaut: number): number {
  const n = typeof valeur === 'number' ? valeur : typeof valeur === 'string' && valeur.trim() !== '' ? Number(valeur) : NaN;
  return Number.isFinite(n) && n !== 0 ? n : defaut;
}

export function bornerAffichage(a: AffichageFormulaire, dispositionTelephone: boolean): AffichageFormulaire {
  const defaut = affichageParDefaut(dispositionTelephone);
  return {
    hauteurChampPx: borner(nombreOuDefaut(a.hauteurChampPx, defaut.hauteurChampPx), HAUTEUR_MIN, HAUTEUR_MAX),
    espacementLibellePx: borner(nombreOuDefaut(a.espacementLibellePx, defaut.espacementLibellePx), ESPACEMENT_MIN, ESPACEMENT_MAX),
  };
}

/** Where the settings are read from and written to; storage errors only cost the preference. */
export interface EnvironnementAffichage {
  readonly stockage: Storage | undefined;
  readonly dispositionTelephone: boolean;
  /** Receives the two style variables. */
  readonly racine?: HTMLElement;
}

function lireBrut(stockage: Storage | undefined, cle: string): Record<string, unknown> | null {
  try {
    const texte = stockage?.getItem(cle);
    if (!texte) return null;
    const valeur: unknown = JSON.parse(texte);
    return valeur !== null && typeof valeur === 'object' && !Array.isArray(valeur) ? (valeur as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function cles(dispositionTelephone: boolean, idCompte: string | null): string[] {
  const cle = cleAffichage(dispositionTelephone);
  return idCompte ? [cle, `${cle}-${idCompte}`] : [cle];
}

function lireStocke(env: EnvironnementAffichage, idCompte: string | null): Record<string, unknown> | null {
  const cle = cleAffichage(env.dispositionTelephone);
  return (idCompte ? lireBrut(env.stockage, `${cle}-${idCompte}`) : null) ?? lireBrut(env.stockage, cle);
}

function ecrire(env: EnvironnementAffichage, idCompte: string | null, valeur: AffichageStocke): void {
  for (const cle of cles(env.dispositionTelephone, idCompte)) {
    try {
      env.stockage?.setItem(cle, JSON.stringify(valeur));
    } catch {
      // Ignored: the values still apply to this session.
    }
  }
}

function poserVariables(env: EnvironnementAffichage, a: AffichageFormulaire): void {
  env.racine?.style.setProperty('--kovali-field-height', `${a.hauteurChampPx}px`);
  env.racine?.style.setProperty('--kovali-label-gap', `${a.espacementLibellePx}px`);
}

export function lireAffichageFormulaire(idCompte: string | null, env: EnvironnementAffichage): AffichageFormulaire {
  const stocke = lireStocke(env, idCompte);
  const lu = bornerAffichage(
    {
      hauteurChampPx: stocke?.hauteurChampPx as number,
      espacementLibellePx: stocke?.espacementLibellePx as number,
    },
    env.dispositionTelephone,
  );
  // Settings carried over from the desktop defaults are not a phone user's choice.
  if (env.dispositionTelephone && stocke?.personnaliseParUtilisateur !== true && lu.hauteurChampPx === 44 && lu.espacementLibellePx === 8) {
    const telephone = affichageParDefaut(true);
    ecrire(env, idCompte, { ...telephone, personnaliseParUtilisateur: false, versionSchema: 2 });
    return telephone;
  }
  return lu;
}

/**
 * `choixUtilisateur` marks a slider move, so that a phone user who picks exactly the desktop
 * values is not migrated back at the next start; resets and readings keep the stored mark.
 */
export function appliquerAffichageFormulaire(
  reglages: AffichageFormulaire,
  idCompte: string | null,
  env: EnvironnementAffichage,
  choixUtilisateur = false,
): AffichageFormulaire {
  const borne = bornerAffichage(reglages, env.dispositionTelephone);
  poserVariables(env, borne);
  const personnalise = choixUtilisateur || lireStocke(env, idCompte)?.personnaliseParUtilisateur === true;
  ecrire(env, idCompte, { ...borne, personnaliseParUtilisateur: personnalise, versionSchema: 2 });
  return borne;
}
