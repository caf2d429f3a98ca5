import { beforeEach, describe, expect, it } from 'vitest';
import { CATALOGUE } from '../catalogue';
import { effacerExemples, genererExemples } from './exemples';
import { enregistrerFiche, supprimerFiches, type Fiche } from './fiches';
import { lireJournal } from './journal';
import { compterFichesParTable } from './lecture';
import { baseVierge, toutLire, valeurDe } from './outils-test';
import { lireTombstones } from './tombstones';

beforeEach(baseVierge);

const details = async () => valeurDe(await lireJournal()).map((e) => `${e.action} ${e.cible} ${e.details}`);
const toutesLesFiches = async () => (await Promise.all(CATALOGUE.map((m) => toutLire<Fiche>(m.table)))).flat();

describe('genererExemples', () => {
  it('stores the 15 examples once, with envelopes and computed fields, then nothing', async () => {
    expect(valeurDe(await genererExemples('proprietaire'))).toBe(15);
    const fiches = await toutesLesFiches();
    expect(fiches.map((f) => f.id).sort()).toEqual(
      CATALOGUE.flatMap((m) => [1, 2, 3].map((n) => `ex-${m.id}-${n}`)).sort(),
    );
    const f = fiches.find((x) => x.id === 'ex-module3-2')!;
    expect(f).toMatchObject({ op_uuid: 'op-ex-module3-2', version_enregistrement: 1, est_exemple: true, est_formation: false });
    expect(f.modifie_le).toBe(f.cree_le);
    // Computed fields filled from the example's own values.
    const cotisation = fiches.find((x) => x.id === 'ex-module1-1')!;
    const total = Math.max(0, Number(cotisation.quantite) * Number(cotisation.prix_unitaire));
    expect(cotisation.montant_total).toBe(total);
    expect(cotisation.reste_a_payer).toBe(Math.max(0, total - Number(cotisation.montant_verse)));

    expect(valeurDe(await genererExemples('proprietaire'))).toBe(0);
    expect(await toutesLesFiches()).toHaveLength(15);
    expect(await details()).toEqual(['GENERATION_EXEMPLES tous_modules nb=15', 'GENERATION_EXEMPLES tous_modules nb=0']);
    expect(valeurDe(await compterFichesParTable())).toEqual(Object.fromEntries(CATALOGUE.map((m) => [m.table, 3])));
  });

  it('never overwrites a stored example, even an edited one, and leaves old tombstones alone', async () => {
    await genererExemples();
    await enregistrerFiche('membres_tontine', { id: 'ex-module4-1', op_uuid: 'edit', est_exemple: false, nom_complet: 'Modifié' });
    await supprimerFiches('caisse_secours', ['ex-module5-2']);
    expect(valeurDe(await genererExemples())).toBe(1);
    const membres = await toutLire<Fiche>('membres_tontine');
    expect(membres.find((f) => f.id === 'ex-module4-1')).toMatchObject({ nom_complet: 'Modifié', est_exemple: false, version_enregistrement: 2 });
    expect((await toutLire<Fiche>('caisse_secours')).some((f) => f.id === 'ex-module5-2')).toBe(true);
    expect(valeurDe(await lireTombstones()).map((t) => t.id)).toEqual(['ex-module5-2']);
  });
});

describe('effacerExemples', () => {
  it('deletes only records whose est_exemple is exactly true, without tombstones, and journals the count', async () => {
    await genererExemples();
    await enregistrerFiche('membres_tontine', { id: 'ex-module4-1', op_uuid: 'edit', est_exemple: false });
    await enregistrerFiche('membres_tontine', { id: 'vrai', op_uuid: '1', est_exemple: 'true' });
    await enregistrerFiche('cotisations_tontine', { id: 'reelle', op_uuid: '1' });
    expect(valeurDe(await effacerExemples('awa'))).toBe(14);
    expect((await toutesLesFiches()).map((f) => f.id).sort()).toEqual(['ex-module4-1', 'reelle', 'vrai']);
    expect(valeurDe(await lireTombstones())).toEqual([]);
    expect(valeurDe(await effacerExemples('awa'))).toBe(0);
    expect((await details()).slice(-2)).toEqual(['EFFACEMENT_EXEMPLES tous_modules nb=14', 'EFFACEMENT_EXEMPLES tous_modules nb=0']);
  });
});
