import { describe, expect, it } from 'vitest';
import { appliquerCalculs, trouverModule } from './catalogue';
import { coherenceStatut } from './coherence';

const module1 = trouverModule('module1')!;
const module3 = trouverModule('module3')!;
const cotisation = (quantite: number, prix_unitaire: number, montant_verse: number, statut: string) =>
  appliquerCalculs(module1, { quantite, prix_unitaire, montant_verse, statut });

describe('coherenceStatut', () => {
  it.each([
    // parts, price, paid, status → status proposed (null: consistent)
    [2, 25000, 40000, 'Payée à temps', 'Paiement partiel'],
    [2, 25000, 40000, 'Avance validée', 'Paiement partiel'],
    [2, 25000, 0, 'Payée à temps', 'En retard (pénalité)'],
    [2, 25000, 50000, 'Paiement partiel', 'Payée à temps'],
    [2, 25000, 0, 'Paiement partiel', 'En retard (pénalité)'],
    [2, 25000, 50000, 'Payée à temps', null],
    [2, 25000, 60000, 'Avance validée', null],
    [2, 25000, 40000, 'Paiement partiel', null],
    [2, 25000, 40000, 'En retard (pénalité)', null],
    [2, 25000, 50000, 'En retard (pénalité)', null],
    [2, 25000, 40000, '', null],
  ])('%i × %i with %i paid as %j: %j', (quantite, prix, verse, statut, propose) => {
    const r = coherenceStatut(module1, cotisation(quantite, prix, verse, statut), 'FCFA');
    expect(r.coherent ? null : r.propose).toBe(propose);
  });

  it('says what remains and what the status should be', () => {
    expect(coherenceStatut(module1, cotisation(2, 25000, 40000, 'Payée à temps'), 'FCFA')).toEqual({
      coherent: false,
      statut: 'Payée à temps',
      propose: 'Paiement partiel',
      message: "Il reste 10 000 FCFA à régler : l'état « Payée à temps » ne correspond pas aux montants. État cohérent : « Paiement partiel ».",
    });
  });

  it('holds a payout marked handed over to the pot actually handed over', () => {
    const levee = (montant_verse: number, statut: string) => appliquerCalculs(module3, { quantite: 12, prix_unitaire: 25000, montant_verse, statut });
    const r = coherenceStatut(module3, levee(250000, 'Remise & Décharge signée'), 'FCFA');
    expect(r.coherent ? null : r.propose).toBe('En cours de collecte');
    expect(coherenceStatut(module3, levee(300000, 'Remise & Décharge signée'), 'FCFA').coherent).toBe(true);
    expect(coherenceStatut(trouverModule('module4')!, { statut: 'Actif — À jour', reste_a_payer: 5 }, 'FCFA').coherent).toBe(true);
  });
});
