import { describe, expect, it } from 'vitest';
import { appliquerCalculs, trouverModule } from './catalogue';
import { verifierFiche } from './verification';
import type { ModuleMetier } from './types';

const cotisations = trouverModule('module1') as ModuleMetier;
const caisse = trouverModule('module5') as ModuleMetier;
const valide = appliquerCalculs(cotisations, cotisations.exemples[1]);

describe('checks before saving', () => {
  it('accepts a complete record, and an empty optional field', () => {
    expect(verifierFiche(cotisations, { ...valide, observations: '' })).toEqual({ ok: true });
    expect(verifierFiche(caisse, { ...caisse.exemples[0], reference_pv: undefined })).toEqual({ ok: true });
  });

  it.each([
    [{ nom_membre: '' }, { nom_membre: 'Le champ « Membre cotisant » est obligatoire.' }],
    [{ nom_membre: '   ' }, { nom_membre: 'Le champ « Membre cotisant » est obligatoire.' }],
    [{ nom_membre: undefined }, { nom_membre: 'Le champ « Membre cotisant » est obligatoire.' }],
    [{ date_seance: '' }, { date_seance: 'Le champ « Date séance » est obligatoire.' }],
    [{ date_seance: '31/04/2026' }, { date_seance: "La date 31/04/2026 n'existe pas dans le calendrier." }],
    [{ date_echeance: '2026-12-05' }, { date_echeance: 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).' }],
    [{ quantite: -1 }, { quantite: 'Le champ « Nb parts » ne peut pas être négatif.' }],
    [{ montant_verse: '-500' }, { montant_verse: 'Le champ « Montant versé » ne peut pas être négatif.' }],
    [{ quantite: 0, montant_verse: 0 }, {}],
    [
      { quantite: '', prix_unitaire: -1 },
      {
        quantite: 'Le champ « Nb parts » est obligatoire.',
        prix_unitaire: 'Le champ « Mise par part » ne peut pas être négatif.',
      },
    ],
  ])('%o → %o', (changement, erreurs) => {
    const resultat = verifierFiche(cotisations, { ...valide, ...changement });
    if (Object.keys(erreurs).length === 0) {
      expect(resultat).toEqual({ ok: true });
    } else {
      expect(resultat).toEqual({ ok: false, message: Object.values(erreurs)[0], erreurs });
    }
  });
});
