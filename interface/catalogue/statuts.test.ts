import { describe, expect, it } from 'vitest';
import { CATALOGUE } from './catalogue';
import { couleurStatut } from './statuts';

describe('couleurStatut', () => {
  it('colours every status of the catalogue as the badges show them', () => {
    const couleurs = Object.fromEntries(
      CATALOGUE.flatMap((m) => m.champs.filter((c) => c.type === 'statut').flatMap((c) => c.options ?? []))
        .map((s) => [s, couleurStatut(s) ?? 'bleu']),
    );
    expect(couleurs).toEqual({
      'Payée à temps': 'vert', 'Paiement partiel': 'bleu', 'En retard (pénalité)': 'rouge', 'Avance validée': 'vert',
      'Cycle en cours': 'orange', 'Inscriptions ouvertes': 'bleu', 'Cycle clôturé': 'bleu',
      'Planifiée (à venir)': 'orange', 'En cours de collecte': 'orange', 'Remise & Décharge signée': 'bleu',
      'Échangée (accord mutuel)': 'bleu',
      'Actif — À jour': 'vert', 'Déjà servi (doit finir cycle)': 'bleu', 'Sous surveillance retard': 'rouge',
      'Sorti fin de cycle': 'bleu',
      'Validée (Bureau)': 'vert', 'En attente justificatif': 'orange', 'Clôturée': 'bleu',
    });
  });

  it.each([
    ['TERMINÉ', 'vert'],
    ['Hors service', 'vert'],
    ['Au garage', 'orange'],
    ['Stock bas', 'orange'],
    ['Annulée', 'rouge'],
    ['Suspendu', 'rouge'],
    ['Archivé', 'gris'],
    ['Payé en retard', 'vert'],
    ['', undefined],
    [null, undefined],
  ])('%j → %s', (statut, couleur) => {
    expect(couleurStatut(statut)).toBe(couleur);
  });
});
