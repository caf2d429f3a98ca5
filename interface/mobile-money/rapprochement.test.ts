// Matching payments to members, and idempotence by reference through the real store.
import { beforeEach, describe, expect, it } from 'vitest';
import { ACTIONS_JOURNAL, enregistrerFiche, lireJournal, type Fiche } from '../store';
import { baseVierge, lireDonnees, valeurDe } from '../store/outils-test';
import { lirePaiements } from './lecture';
import { ecrireRecus, messageReferencesPresentes } from './ecriture';
import { proposer, referencesEnregistrees, RepertoirePaiements } from './rapprochement';

const T = 'cotisations_tontine';
beforeEach(baseVierge);

const membres = [
  { nom_complet: 'Maman Hortense Bazolo', telephone: '+242 06 123 45 67' },
  { nom_complet: 'M. Fulbert Samba', telephone: '05 555 66 77' },
  { nom_complet: 'Awa Mbemba', telephone: '242 04 444 55 66' },
  { nom_complet: 'Awa Mbemba Junior', telephone: '' },
  { nom_complet: 'Jumelle Une', telephone: '069999999' },
  { nom_complet: 'Jumelle Deux', telephone: '06 999 99 99' },
];
const recus = [
  { nom_membre: 'Maman Hortense Bazolo (Stand Vivres)', date_seance: '28/11/2026', nom_groupe: 'Tontine Femmes Marché Total', numero_tour: 'Semaine 08', quantite: 2, prix_unitaire: 25000 },
  { nom_membre: 'Maman Hortense Bazolo', date_seance: '05/12/2026', nom_groupe: 'Tontine Femmes Marché Total', numero_tour: 'Semaine 09', quantite: 2, prix_unitaire: 25000 },
  { nom_membre: 'Maman Hortense Bazolo', date_seance: '01/10/2026', nom_groupe: 'Ancien groupe', numero_tour: 'Semaine 01', quantite: 1, prix_unitaire: 1000 },
];

describe('matching a payment to a member', () => {
  const rep = new RepertoirePaiements(membres, recus);
  it.each([
    ['national digits, whatever the prefix', { telephone: '242061234567', nom: null }, { nom: 'Maman Hortense Bazolo', par: 'telephone' }],
    ['a national number stored without its country code', { telephone: '00242055556677', nom: null }, { nom: 'M. Fulbert Samba', par: 'telephone' }],
    ['an unknown phone, then the name as whole words', { telephone: '061000000', nom: 'FULBERT SAMBA' }, { nom: 'M. Fulbert Samba', par: 'nom' }],
    ['a name that fits two members is no match', { telephone: null, nom: 'Awa Mbemba' }, null],
    ['a phone two members share is no match (falls back to the name)', { telephone: '069999999', nom: 'Jumelle Deux' }, { nom: 'Jumelle Deux', par: 'nom' }],
    ['a stranger', { telephone: '061000000', nom: 'Inconnue Totale' }, null],
  ] as const)('%s', (_nom, paiement, attendu) => {
    expect(rep.membreDe(paiement)).toEqual(attendu);
  });

  it('takes the group, tour and shares from the latest receipt, and ticks only complete new lines', () => {
    const lus = lirePaiements(
      [
        'Vous avez reçu 50 000 FCFA de 061234567 Réf: AA111 le 14/12/2026 à 09:15',
        'Vous avez reçu 20 000 FCFA de 055556677 Réf: AA222 le 14/12/2026',
        'Vous avez reçu 7 000 FCFA de 061000000 Réf: AA333 le 14/12/2026',
        'Vous avez reçu 50 000 FCFA de 061234567 Réf: AA111 le 14/12/2026',
        'Vous avez reçu 9 000 FCFA de 061234567 Réf: OLD1 le 14/12/2026',
      ].join('\n\n'),
    );
    const lignes = proposer(lus, rep, new Set(['OLD1']), 'MTN Mobile Money');
    expect(lignes.map((l) => [l.membre, l.groupe, l.tour, l.quantite, l.prixUnitaire, l.dejaEnregistre, l.coche])).toEqual([
      ['Maman Hortense Bazolo', 'Tontine Femmes Marché Total', 'Semaine 09', 2, 25000, false, true],
      // No receipt yet: one share of the amount paid, and no group to file it under until one is chosen.
      ['M. Fulbert Samba', '', '', 1, 20000, false, false],
      [null, '', '', 1, 7000, false, false],
      ['Maman Hortense Bazolo', 'Tontine Femmes Marché Total', 'Semaine 09', 2, 25000, true, false],
      ['Maman Hortense Bazolo', 'Tontine Femmes Marché Total', 'Semaine 09', 2, 25000, true, false],
    ]);
  });
});

describe('receipts from payments', () => {
  const rep = new RepertoirePaiements(membres, recus);
  const lignes = () =>
    proposer(lirePaiements('Vous avez reçu 50 000 FCFA de 061234567 Réf: AA111 le 14/12/2026 à 09:15\n\nReçu 20 000 F de 061234567 Ref: AA222 14/12/2026'), rep, new Set(), 'Airtel Money');

  it('writes one receipt per line with its status, and one journal entry for the import', async () => {
    const r = valeurDe(await ecrireRecus(lignes(), [], 'tresoriere', false));
    expect(r.fiches).toHaveLength(2);
    const stockes = (await lireDonnees<Fiche>(T)).sort((a, b) => String(a.numero_recu).localeCompare(String(b.numero_recu)));
    expect(stockes.map((f) => [f.numero_recu, f.nom_membre, f.date_seance, f.date_echeance, f.montant_total, f.montant_verse, f.reste_a_payer, f.mode_paiement, f.statut, f.observations])).toEqual([
      ['MM-AA111', 'Maman Hortense Bazolo', '14/12/2026', '21/12/2026', 50000, 50000, 0, 'Airtel Money', 'Payée à temps', 'Réf. Mobile Money : AA111 (09:15)'],
      ['MM-AA222', 'Maman Hortense Bazolo', '14/12/2026', '21/12/2026', 50000, 20000, 30000, 'Airtel Money', 'Paiement partiel', 'Réf. Mobile Money : AA222'],
    ]);
    expect(valeurDe(await lireJournal()).map((e) => [e.action, e.details])).toEqual([[ACTIONS_JOURNAL.IMPORT_MOBILE_MONEY, 'recus=2;total=70000;references=AA111,AA222']]);
  });

  it('never writes a reference twice: a second paste is all "déjà enregistré", and a stale list is refused whole', async () => {
    valeurDe(await ecrireRecus(lignes(), [], 'tresoriere', false));
    const deuxieme = proposer(lirePaiements('Vous avez reçu 50 000 FCFA de 061234567 Réf: AA111 le 14/12/2026'), rep, referencesEnregistrees(await lireDonnees(T)), null);
    expect(deuxieme.map((l) => [l.dejaEnregistre, l.coche])).toEqual([[true, false]]);
    // A list proposed before the first import (another window, say) is refused in the write's transaction.
    const r = await ecrireRecus(lignes(), [], 'tresoriere', false);
    expect(r.ok ? null : r.message).toBe(messageReferencesPresentes(['AA111', 'AA222']));
    expect(await lireDonnees(T)).toHaveLength(2);
    expect(valeurDe(await lireJournal())).toHaveLength(1);
  });

  it('finds references on receipts that came from elsewhere (typed, restored or synced): only the noted form counts', async () => {
    valeurDe(await enregistrerFiche(T, { nom_membre: 'Awa', observations: 'Réf. Mobile Money : AA111 ; pénalité 500 F' }, 'tresoriere'));
    valeurDe(await enregistrerFiche(T, { nom_membre: 'Awa', observations: 'Payé par MoMo, ref AA222' }, 'tresoriere'));
    expect([...referencesEnregistrees(await lireDonnees(T))]).toEqual(['AA111']);
    const r = await ecrireRecus(lignes(), [], 'tresoriere', false);
    expect(r.ok ? null : r.message).toBe(messageReferencesPresentes(['AA111']));
  });
});
