import { describe, expect, it } from 'vitest';
import { prochaineSeance, rythmeDuGroupe, type Rythme } from './seances';

describe('prochaineSeance', () => {
  it.each<[string, Rythme, string | null]>([
    ['28/11/2026', 'hebdomadaire', '05/12/2026'],
    ['28/12/2026', 'hebdomadaire', '04/01/2027'],
    ['28/11/2026', 'bimensuel', '12/12/2026'],
    ['28/02/2028', 'journalier', '29/02/2028'],
    ['15/01/2026', 'mensuel', '15/02/2026'],
    ['31/01/2026', 'mensuel', '28/02/2026'],
    ['30/11/2026', 'mensuel', '31/12/2026'],
    ['30/01/2026', 'mensuel', '28/02/2026'],
    ['15/12/2026', 'mensuel', '15/01/2027'],
    ['31/02/2026', 'hebdomadaire', null],
    ['', 'hebdomadaire', null],
  ])('%s at a %s rhythm: %s', (date, rythme, attendu) => {
    expect(prochaineSeance(date, rythme)).toBe(attendu);
  });
});

describe('rythmeDuGroupe', () => {
  const groupes = [
    { intitule_groupe: 'Épargne Collègues Bureau — 2025', periodicite: 'Hebdomadaire (chaque semaine)', statut: 'Cycle clôturé' },
    { intitule_groupe: 'Épargne Collègues Bureau — Projets 2026', periodicite: 'Mensuelle (chaque fin de mois)', statut: 'Cycle en cours' },
    { intitule_groupe: 'Tontine Solidarité Quartier', periodicite: 'Bimensuelle (tous les 15 jours)', statut: 'Inscriptions ouvertes' },
    { intitule_groupe: 'Tontine Commerçants Poto-Poto', periodicite: 'Journalière (marché)', est_exemple: true },
  ];
  it.each<[string, Rythme]>([
    ['Épargne Collègues Bureau', 'mensuel'],
    ['tontine solidarite quartier', 'bimensuel'],
    // An example card is nobody's rule; a group with no card meets weekly.
    ['Tontine Commerçants Poto-Poto', 'hebdomadaire'],
    ['Tontine Femmes Marché Total', 'hebdomadaire'],
    ['', 'hebdomadaire'],
  ])('%s meets at a %s rhythm', (nom, attendu) => {
    expect(rythmeDuGroupe(groupes, nom)).toBe(attendu);
  });
});
