import { beforeEach, describe, expect, it } from 'vitest';
import { alerteLigne, etatLevee, joursDeLaSemaine } from '../catalogue';
import { enregistrerFiche, supprimerFiches } from '../store';
import { baseVierge, valeurDe } from '../store/outils-test';
import { argentDesFiches, arrieresDesCumuls, leveesAccueil, sommesSemaine } from './argent';
import { lireArgentAccueil } from './lecture';

describe('payout state', () => {
  const AUJOURDHUI = '2026-12-14';
  it.each([
    ['planned yesterday, not handed over', { date_levee: '13/12/2026', statut: 'Planifiée (à venir)' }, 'en-retard'],
    ['collecting, a month late', { date_levee: '14/11/2026', statut: 'En cours de collecte' }, 'en-retard'],
    ['due today: not late yet', { date_levee: '14/12/2026', statut: 'Planifiée (à venir)' }, 'a-venir'],
    ['handed over with a signed discharge, long ago', { date_levee: '01/01/2026', statut: 'Remise & Décharge signée' }, 'remise'],
    ['exchanged by mutual agreement', { date_levee: '01/01/2026', statut: 'Échangée (accord mutuel)' }, 'remise'],
    ['no status at all, date passed', { date_levee: '01/12/2026' }, 'en-retard'],
    ['a date that is not one', { date_levee: '31/02/2026', statut: 'Planifiée (à venir)' }, 'sans-date'],
    // The year decides before the day: text order on JJ/MM/AAAA would call this one late.
    ['next year, earlier day of month', { date_levee: '02/01/2027', statut: 'Planifiée (à venir)' }, 'a-venir'],
  ])('%s → %s', (_cas, fiche, attendu) => {
    expect(etatLevee(fiche, AUJOURDHUI)).toBe(attendu);
  });

  it('only a late payout of module3 carries the list warning', () => {
    const tard = { date_levee: '01/12/2026', statut: 'Planifiée (à venir)' };
    expect(alerteLigne('module3', tard, AUJOURDHUI)).toBe('Levée en retard');
    expect(alerteLigne('module3', { ...tard, statut: 'Remise & Décharge signée' }, AUJOURDHUI)).toBeNull();
    expect(alerteLigne('module1', { ...tard, date_echeance: '01/12/2026' }, AUJOURDHUI)).toBeNull();
  });
});

describe('the week', () => {
  it.each([
    ['a Monday', new Date(2026, 11, 14), '14/12/2026', '20/12/2026'],
    ['a Sunday belongs to the week before it', new Date(2026, 11, 20), '14/12/2026', '20/12/2026'],
    ['across months and years', new Date(2026, 11, 31), '28/12/2026', '03/01/2027'],
  ])('%s', (_cas, jour, lundi, dimanche) => {
    const jours = joursDeLaSemaine(jour);
    expect([jours.length, jours[0], jours[6]]).toEqual([7, lundi, dimanche]);
  });
});

describe('home sums', () => {
  it('the week counts real contributions only', () => {
    expect(
      sommesSemaine([
        { montant_total: 50000, montant_verse: 40000 },
        { montant_total: 25000, montant_verse: 25000 },
        { montant_total: 99999, montant_verse: 1, est_exemple: true },
        { montant_total: 88888, montant_verse: 2, est_formation: true },
      ]),
    ).toEqual({ du: 75000, verse: 65000, nombre: 2 });
  });

  it('arrears sum what members still owe, and count those who owe', () => {
    expect(arrieresDesCumuls([{ retard: 10000 }, { retard: 0 }, { retard: 2500.5 }, { retard: 0.1 + 0.2 }])).toEqual({ montant: 12500.8, membres: 3 });
  });

  it('late payouts oldest first, all of them; the next three soonest first; handed over and unreal ones left out', () => {
    const l = (code: string, date_levee: string, statut = 'Planifiée (à venir)', plus: object = {}) => ({
      id: code, code_tour: code, date_levee, statut, beneficiaire: `Bénéficiaire ${code}`, reste_a_payer: 1000, ...plus,
    });
    const r = leveesAccueil(
      [
        l('L5', '20/12/2026'),
        l('L1', '01/12/2026', 'En cours de collecte'),
        l('L0', '28/11/2026'),
        l('L6', '05/01/2027'),
        l('L7', '10/01/2027'),
        l('L4', '14/12/2026'),
        l('L9', '20/01/2027'),
        l('R', '01/12/2026', 'Remise & Décharge signée'),
        l('EX', '02/12/2026', 'Planifiée (à venir)', { est_exemple: true }),
        l('FO', '03/12/2026', 'Planifiée (à venir)', { est_formation: true }),
      ],
      '2026-12-14',
    );
    expect(r.enRetard.map((x) => x.code)).toEqual(['L0', 'L1']);
    expect(r.prochaines.map((x) => x.code)).toEqual(['L4', 'L5', 'L6']);
    expect(r.enRetard[0]).toEqual({ id: 'L0', code: 'L0', date: '28/11/2026', beneficiaire: 'Bénéficiaire L0', reste: 1000 });
  });
});

describe('reading the home money from the store', () => {
  beforeEach(baseVierge);
  const C = 'cotisations_tontine';
  const cot = (id: string, date_seance: string, nom_membre: string, montant_verse: number) => ({
    id, date_seance, nom_membre, quantite: 2, prix_unitaire: 25000, montant_total: 50000, montant_verse, reste_a_payer: 50000 - montant_verse,
  });

  it("gives this week's sums, the members' arrears and the late payouts, and follows a deletion", async () => {
    const lundi = new Date(2026, 11, 14, 10);
    await enregistrerFiche(C, cot('a', '14/12/2026', 'Awa Mbemba', 40000));
    await enregistrerFiche(C, cot('b', '19/12/2026', 'Pauline Nganga', 50000));
    await enregistrerFiche(C, cot('c', '07/12/2026', 'Awa Mbemba', 30000));
    await enregistrerFiche(C, cot('d', '15/12/2026', 'Essai', 0), 'proprietaire', true);
    await enregistrerFiche('levees_rotatives', { id: 'l', code_tour: 'LEV-1', date_levee: '10/12/2026', beneficiaire: 'Awa', statut: 'Planifiée (à venir)', reste_a_payer: 300000 });

    const argent = valeurDe(await lireArgentAccueil(lundi));
    expect(argent.semaine).toEqual({ du: 100000, verse: 90000, nombre: 2, premierJour: '14/12/2026', dernierJour: '20/12/2026' });
    expect(argent.arrieres).toEqual({ montant: 30000, membres: 1 });
    expect(argent.levees.enRetard.map((l) => l.code)).toEqual(['LEV-1']);

    // A phone computes the same from its snapshot.
    const toutes = [cot('a', '14/12/2026', 'Awa Mbemba', 40000), cot('b', '19/12/2026', 'Pauline Nganga', 50000), cot('c', '07/12/2026', 'Awa Mbemba', 30000)];
    const levee = { id: 'l', code_tour: 'LEV-1', date_levee: '10/12/2026', beneficiaire: 'Awa', statut: 'Planifiée (à venir)', reste_a_payer: 300000 };
    expect(argentDesFiches(toutes, [levee], lundi)).toEqual(argent);

    await supprimerFiches(C, ['c']);
    expect(valeurDe(await lireArgentAccueil(lundi)).arrieres).toEqual({ montant: 10000, membres: 1 });
  });
});
