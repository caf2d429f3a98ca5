// The fixed, ordered catalogue of business modules, and the operations every screen and the store share.
import { dateDuJour } from './dates';
import { MODULE_COTISATIONS } from './modules/module1';
import { MODULE_GROUPES } from './modules/module2';
import { MODULE_LEVEES } from './modules/module3';
import { MODULE_MEMBRES } from './modules/module4';
import { MODULE_CAISSE } from './modules/module5';
import type { Champ, ModuleMetier, ValeursFiche } from './types';

function gelerProfond<T>(valeur: T): T {
  if (valeur !== null && typeof valeur === 'object' && !Object.isFrozen(valeur)) {
    Object.freeze(valeur);
    for (const v of Object.values(valeur)) gelerProfond(v);
  }
  return valeur;
}

/** Menus, the home screen and the store list modules in this order; the first is the default module. */
export const CATALOGUE: readonly ModuleMetier[] = gelerProfond([
  MODULE_COTISATIONS,
  MODULE_GROUPES,
  MODULE_LEVEES,
  MODULE_MEMBRES,
  MODULE_CAISSE,
]);

export const TABLES_MODULES: readonly string[] = Object.freeze(CATALOGUE.map((m) => m.table));

export function trouverModule(id: string): ModuleMetier | undefined {
  return CATALOGUE.find((m) => m.id === id);
}

export function trouverModuleParTable(table: string): ModuleMetier | undefined {
  return CATALOGUE.find((m) => m.table === table);
}

export function estTableModule(table: string): boolean {
  return TABLES_MODULES.includes(table);
}

/** The field of type "statut": every module has exactly one. */
export function champStatut(module: ModuleMetier): Champ | undefined {
  return module.champs.find((c) => c.type === 'statut');
}

/**
 * A copy of the record with every computed field recomputed, in field order, so a later formula
 * sees the results of earlier ones. The record given is left untouched.
 */
export function appliquerCalculs<T extends ValeursFiche>(module: ModuleMetier, fiche: T): T & Record<string, unknown> {
  const resultat: Record<string, unknown> = { ...fiche };
  for (const champ of module.champs) {
    if (champ.type === 'calcule' && champ.calcule) resultat[champ.cle] = champ.calcule(resultat);
  }
  return resultat as T & Record<string, unknown>;
}

/** The values a new-record form starts with (computed fields are left empty until applied). */
export function valeursInitiales(module: ModuleMetier): Record<string, unknown> {
  const valeurs: Record<string, unknown> = {};
  for (const champ of module.champs) {
    if (champ.auto) valeurs[champ.cle] = champ.auto();
    else if (champ.type === 'date') valeurs[champ.cle] = dateDuJour();
    else if ((champ.type === 'select' || champ.type === 'statut') && champ.options && champ.options.length > 0)
      valeurs[champ.cle] = champ.options[0];
    else valeurs[champ.cle] = '';
  }
  return valeurs;
}
