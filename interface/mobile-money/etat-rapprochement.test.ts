// The Mobile Money dialog driven without React over the real store.
import { beforeEach, describe, expect, it } from 'vitest';
import { enregistrerFiche, lireJournal, type Fiche } from '../store';
import { baseVierge, lireDonnees, valeurDe } from '../store/outils-test';
import { ecrireRecus } from './ecriture';
import { MESSAGE_AUCUNE_LIGNE, RapprochementMobileMoney } from './etat-rapprochement';

const T = 'cotisations_tontine';
beforeEach(baseVierge);

const MEMBRES = [
  ['Awa Mbemba', '061111111'],
  ['Bintou Samba', '062222222'],
  ['Céline Loemba', '063333333'],
  ['Delphine Nganga', '064444444'],
] as const;
const CINQ = [
  'MTN MoMo: Vous avez reçu 25 000 FCFA de 242061111111 le 14/12/2026 à 09:15. Réf: R0001.',
  'Airtel Money: recu 25000F de 06 222 22 22 Trans ID: R0002 14/12/2026',
  'You have received 10,000 XAF from 063333333. Transaction ID: R0003. 2026-12-14 10:00',
  'Orange Money depot 25.000 FCFA du 064444444 Ref. R0004 le 14/12/2026',
  'Wave: 5 000 F reçu de 069999999 ID: R0005 14/12/2026',
].join('\n\n');

function dialogue(): RapprochementMobileMoney {
  return new RapprochementMobileMoney({
    async lireDonnees() {
      return {
        membres: MEMBRES.map(([nom_complet, telephone]) => ({ nom_complet, telephone })),
        recus: await lireDonnees<Fiche>(T),
        groupes: [{ intitule_groupe: 'Tontine Femmes Marché Total', periodicite: 'Hebdomadaire (chaque semaine)' }],
      };
    },
    creerRecus: (lignes, groupes, formation) => ecrireRecus(lignes, groupes, 'tresoriere', formation),
  });
}

describe('pasting payments', () => {
  it('counts as to record only the lines that can be ticked: a member without any receipt has no group yet', async () => {
    const d = dialogue();
    await d.ouvrir();
    d.modifierColle(CINQ);
    d.lireColle();
    expect(d.lire().lignes.map((l) => l.coche)).toEqual([false, false, false, false, false]);
    expect(d.lire().message).toBe(
      '5 paiement(s) lu(s) : 0 à enregistrer, 1 sans membre reconnu, 0 déjà enregistré(s). 4 ligne(s) à compléter avant de pouvoir être cochée(s) (groupe, montant, référence, date ou opérateur).',
    );
    d.modifierLigne(0, { groupe: 'Tontine Femmes Marché Total', coche: true });
    expect(d.lire().lignes[0]?.coche).toBe(true);
  });

  it('creates the matched receipts, lists the stranger, and a second paste creates none', async () => {
    for (const [nom] of MEMBRES) {
      valeurDe(await enregistrerFiche(T, { nom_membre: nom, date_seance: '07/12/2026', nom_groupe: 'Tontine Femmes Marché Total', numero_tour: 'Semaine 10', quantite: 1, prix_unitaire: 25000 }, 'tresoriere'));
    }
    const d = dialogue();
    await d.ouvrir();
    d.modifierColle(CINQ);
    d.lireColle();
    expect(d.lire().lignes.map((l) => [l.membre, l.montant, l.operateur, l.coche])).toEqual([
      ['Awa Mbemba', 25000, 'MTN Mobile Money', true],
      ['Bintou Samba', 25000, 'Airtel Money', true],
      ['Céline Loemba', 10000, null, false],
      ['Delphine Nganga', 25000, 'Orange Money', true],
      [null, 5000, 'Wave', false],
    ]);
    // The operator is chosen once for the lines that do not name it.
    d.modifierLigne(2, { operateur: 'MTN Mobile Money', coche: true });
    expect(await d.creerRecus()).toBe(true);
    const recus = (await lireDonnees<Fiche>(T)).filter((f) => String(f.observations ?? '').startsWith('Réf. Mobile Money'));
    expect(recus.map((f) => [f.nom_membre, f.statut, f.date_echeance]).sort()).toEqual([
      ['Awa Mbemba', 'Payée à temps', '21/12/2026'],
      ['Bintou Samba', 'Payée à temps', '21/12/2026'],
      ['Céline Loemba', 'Paiement partiel', '21/12/2026'],
      ['Delphine Nganga', 'Payée à temps', '21/12/2026'],
    ]);
    expect(d.lire().lignes.map((l) => l.dejaEnregistre)).toEqual([true, true, true, true, false]);

    // After a restart: the references are read back from the receipts.
    const ensuite = dialogue();
    await ensuite.ouvrir();
    ensuite.modifierColle(CINQ);
    ensuite.lireColle();
    expect(ensuite.lire().lignes.map((l) => [l.dejaEnregistre, l.coche])).toEqual([[true, false], [true, false], [true, false], [true, false], [false, false]]);
    expect(await ensuite.creerRecus()).toBe(false);
    expect(ensuite.lire().message).toBe(MESSAGE_AUCUNE_LIGNE);
    expect(valeurDe(await lireJournal()).filter((e) => e.action === 'IMPORT_MOBILE_MONEY')).toHaveLength(1);

    // The stranger assigned by hand becomes a complete line once a group is given.
    ensuite.modifierLigne(4, { membre: 'Awa Mbemba' });
    expect([ensuite.lire().lignes[4]!.groupe, ensuite.lire().lignes[4]!.coche]).toEqual(['Tontine Femmes Marché Total', true]);
  });
});
