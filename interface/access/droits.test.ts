import { describe, expect, it } from 'vitest';
import { droitsDuRole, libelleRole } from './droits';

describe('rights of each role', () => {
  // écrire, supprimer, équipe, paramètres, audit
  it.each([
    ['proprietaire', 'Propriétaire', [true, true, true, true, true]],
    ['gestionnaire', 'Gestionnaire', [true, true, false, false, true]],
    ['operateur', 'Opérateur', [true, false, false, false, false]],
    ['lecteur', 'Lecteur', [false, false, false, false, false]],
    ['administrateur', 'Lecteur', [false, false, false, false, false]],
    ['constructor', 'Lecteur', [false, false, false, false, false]], // an inherited property name is no role
    [undefined, 'Lecteur', [false, false, false, false, false]],
  ])('%s', (role, libelle, droits) => {
    const d = droitsDuRole(role);
    expect([d.peutEcrire, d.peutSupprimer, d.peutGererEquipe, d.peutGererParametres, d.peutVoirAudit]).toEqual(droits);
    expect(libelleRole(role)).toBe(libelle);
  });
});
