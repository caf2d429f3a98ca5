// The draw dialog driven without React, over the real store: the turns and their one journal entry
// land together, or nothing does.
import { beforeEach, describe, expect, it } from 'vitest';
import { ACTIONS_JOURNAL, enregistrerFiche, enregistrerLot, lireJournal, type Fiche } from '../store';
import { baseVierge, lireDonnees, valeurDe } from '../store/outils-test';
import { DialogueTirage, MESSAGE_AUCUN_BENEFICIAIRE, MESSAGE_CHOISIR_GROUPE, MESSAGE_NUMEROS, type ServicesTirage } from './etat-tirage';
import { ecrireEchange, ecrireTirage, MESSAGE_TOUR_CHANGE, messageTourRemis } from './ecriture';
import type { GroupeTirage } from './planning';
import { graineTirage, ordreDepuisGraine } from './regle';

const T = 'levees_rotatives';
beforeEach(baseVierge);

const marche: GroupeTirage = { id: 'g1', titre: 'Tontine Femmes Marché Total', periodicite: 'Mensuelle (chaque fin de mois)', quantite: 12, prixUnitaire: 25000 };
const bureau: GroupeTirage = { id: 'g2', titre: 'Épargne Collègues Bureau', periodicite: 'Trimestrielle', quantite: 10, prixUnitaire: 100000 };

function dialogue(surcharge: Partial<ServicesTirage> = {}): DialogueTirage {
  return new DialogueTirage({
    lireGroupes: async () => [marche, bureau],
    lireMembresActifs: async () => ['Awa Mbemba', 'Bintou Samba', 'Céline Loemba'],
    enregistrerTours: async (g, t) => {
      const r = await ecrireTirage(g, t, 'tresoriere', false);
      return r.ok ? { ok: true, valeur: { empreinte: r.valeur.entree?.hash_courant ?? null } } : r;
    },
    aujourdhui: () => '05/01/2027',
    ...surcharge,
  });
}

describe('the draw dialog', () => {
  it('prefills the active members, refuses an incomplete draw with the missing piece, then draws and writes every turn', async () => {
    const d = dialogue();
    await d.ouvrir();
    expect(d.lire().beneficiaires).toBe('Awa Mbemba\nBintou Samba\nCéline Loemba');
    const refus: [() => void, string][] = [
      [() => {}, MESSAGE_CHOISIR_GROUPE],
      [() => d.modifier('groupeId', 'g1'), MESSAGE_NUMEROS],
      [() => d.modifier('beneficiaires', ' \n '), MESSAGE_AUCUN_BENEFICIAIRE],
    ];
    for (const [action, message] of refus) {
      action();
      await d.tirer();
      expect(d.lire().message).toBe(message);
    }
    d.modifier('beneficiaires', 'Awa Mbemba\nBintou Samba\nCéline Loemba\nAwa Mbemba');
    d.modifier('numeros', '17  4 ');
    d.modifier('premiereDate', '31/01/2027');
    await d.tirer();
    const t = d.lire().tirage!;
    expect(t.graine).toBe(await graineTirage('KOVALI-TIRAGE-1\nTontine Femmes Marché Total\n05/01/2027\n17 4\nAwa Mbemba\nBintou Samba\nCéline Loemba\nAwa Mbemba'));
    expect(t.tours.map((x) => x.date)).toEqual(['31/01/2027', '28/02/2027', '31/03/2027', '30/04/2027']);

    expect(await d.enregistrer()).toBe(true);
    const stockes = (await lireDonnees<Fiche>(T)).sort((a, b) => String(a.code_tour).localeCompare(String(b.code_tour)));
    expect(stockes.map((f) => [f.code_tour, f.date_levee, f.beneficiaire, f.nom_groupe, f.montant_total, f.montant_verse, f.reste_a_payer, f.statut])).toEqual(
      ordreDepuisGraine(t.graine, t.beneficiaires).ordre.map((nom, i) => [
        `Tour #${i + 1}`,
        t.tours[i]!.date,
        nom,
        'Tontine Femmes Marché Total',
        300000,
        0,
        300000,
        'Planifiée (à venir)',
      ]),
    );
    const journal = valeurDe(await lireJournal());
    expect(journal.map((e) => [e.action, e.details])).toEqual([[ACTIONS_JOURNAL.TIRAGE_TOURS, `groupe=Tontine Femmes Marché Total;graine=${t.graine};tours=4`]]);
    expect(d.lire().empreinteJournal).toBe(journal[0]!.hash_courant);
    // Saved once: a second click writes nothing more.
    expect(await d.enregistrer()).toBe(false);
    expect(await lireDonnees(T)).toHaveLength(4);
  });

  it('voids the draw when anything is changed after it', async () => {
    const d = dialogue();
    await d.ouvrir();
    d.modifier('groupeId', 'g1');
    d.modifier('numeros', '3');
    await d.tirer();
    expect(d.lire().tirage).not.toBeNull();
    d.modifier('numeros', '4');
    expect(d.lire().tirage).toBeNull();
    expect(await d.enregistrer()).toBe(false);
  });

  it('refuses a group whose rhythm it cannot step by', async () => {
    const d = dialogue();
    await d.ouvrir();
    d.modifier('groupeId', 'g2');
    d.modifier('numeros', '3');
    await d.tirer();
    expect([d.lire().tirage, d.lire().message]).toEqual([null, expect.stringContaining('« Trimestrielle »')]);
  });

  it('writes nothing, turns or journal, when one turn cannot be stored', async () => {
    const d = dialogue({
      enregistrerTours: async (_g, t) => {
        // The last turn carries a value the store cannot keep: the whole act must fail.
        const r = await enregistrerLot({
          table: T,
          fiches: [...t.tours.map((x) => ({ code_tour: `Tour #${x.rang}` })), { code_tour: 'X', observations: () => 0 }],
          action: ACTIONS_JOURNAL.TIRAGE_TOURS,
          cible: T,
          details: '',
        });
        return r.ok ? { ok: true, valeur: { empreinte: null } } : r;
      },
    });
    await d.ouvrir();
    d.modifier('groupeId', 'g1');
    d.modifier('numeros', '3');
    await d.tirer();
    expect(await d.enregistrer()).toBe(false);
    expect(d.lire().message).toMatch(/^Enregistrement groupé impossible/);
    expect([await lireDonnees(T), valeurDe(await lireJournal())]).toEqual([[], []]);
  });
});

describe('swapping two turns', () => {
  const tour = async (id: string, code: string, date: string, beneficiaire: string, statut = 'Planifiée (à venir)') =>
    valeurDe(await enregistrerFiche(T, { id, code_tour: code, date_levee: date, beneficiaire, statut }, 'tresoriere'));

  it('exchanges the beneficiaries, keeps the dates, marks both swapped, with one journal entry naming both', async () => {
    const a = await tour('a', 'Tour #1', '31/01/2027', 'Awa Mbemba');
    const b = await tour('b', 'Tour #2', '28/02/2027', 'Bintou Samba');
    valeurDe(await ecrireEchange(a, b, 'tresoriere', false));
    const stockes = (await lireDonnees<Fiche>(T)).sort((x, y) => x.id.localeCompare(y.id));
    expect(stockes.map((f) => [f.code_tour, f.date_levee, f.beneficiaire, f.statut, f.version_enregistrement])).toEqual([
      ['Tour #1', '31/01/2027', 'Bintou Samba', 'Échangée (accord mutuel)', 2],
      ['Tour #2', '28/02/2027', 'Awa Mbemba', 'Échangée (accord mutuel)', 2],
    ]);
    const dernier = valeurDe(await lireJournal()).at(-1)!;
    expect([dernier.action, dernier.details]).toEqual([ACTIONS_JOURNAL.ECHANGE_TOURS, 'Tour #1 (31/01/2027) Awa Mbemba ⇄ Tour #2 (28/02/2027) Bintou Samba']);
  });

  it.each([
    ['a paid turn', async () => [await tour('a', 'Tour #1', '31/01/2027', 'Awa Mbemba', 'Remise & Décharge signée'), await tour('b', 'Tour #2', '28/02/2027', 'Bintou Samba')], messageTourRemis('Awa Mbemba', 'Tour #1')],
    [
      'a turn changed since it was read',
      async () => {
        const a = await tour('a', 'Tour #1', '31/01/2027', 'Awa Mbemba');
        const b = await tour('b', 'Tour #2', '28/02/2027', 'Bintou Samba');
        await tour('b', 'Tour #2', '28/02/2027', 'Bintou Samba', 'Remise & Décharge signée');
        return [a, b];
      },
      MESSAGE_TOUR_CHANGE,
    ],
  ] as const)('refuses %s and writes nothing', async (_nom, preparer, message) => {
    const [a, b] = await preparer();
    const avant = await lireDonnees(T);
    const journal = valeurDe(await lireJournal()).length;
    const r = await ecrireEchange(a!, b!, 'tresoriere', false);
    expect(r.ok ? null : r.message).toContain(message);
    expect(await lireDonnees(T)).toEqual(avant);
    expect(valeurDe(await lireJournal())).toHaveLength(journal);
  });
});
