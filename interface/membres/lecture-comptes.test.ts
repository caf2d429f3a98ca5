import { beforeEach, describe, expect, it } from 'vitest';
import { enregistrerFiche, lireCumuls } from '../store';
import { baseVierge, ecrireBrut, valeurDe } from '../store/outils-test';
import { completerSourcesComptes, lireSourcesComptes } from './lecture-comptes';

beforeEach(baseVierge);

const T = 'cotisations_tontine';
const cot = (id: string, montant_verse: number) => ({ id, nom_membre: 'Awa Moukoko', montant_total: 10000, montant_verse, reste_a_payer: 10000 - montant_verse });
const retardLu = async () => valeurDe(await lireSourcesComptes()).cotisations.get('awa moukoko')?.retard;

describe("reading the members' accounts", () => {
  it('computes the totals on the first visit, then reads them alone and the lines after', async () => {
    await enregistrerFiche(T, cot('a', 2000));
    const premiere = valeurDe(await lireSourcesComptes());
    expect([premiere.cotisations.get('awa moukoko')?.retard, premiere.lignesCotisations?.map((f) => f.id)]).toEqual([8000, ['a']]);
    const suivante = valeurDe(await lireSourcesComptes());
    expect([suivante.cotisations.get('awa moukoko')?.retard, suivante.lignesCotisations]).toEqual([8000, null]);
    expect(valeurDe(await completerSourcesComptes(suivante)).lignesCotisations?.map((f) => f.id)).toEqual(['a']);
  });

  it('mends totals the contributions contradict once the lines are read', async () => {
    await enregistrerFiche(T, cot('a', 2000));
    await lireSourcesComptes();
    // Changed around the write paths, the row count unchanged: only the lines can tell.
    await ecrireBrut(T, cot('a', 9000));
    const lues = valeurDe(await lireSourcesComptes());
    expect(lues.cotisations.get('awa moukoko')?.retard).toBe(8000);
    expect(valeurDe(await completerSourcesComptes(lues)).cotisations.get('awa moukoko')?.retard).toBe(1000);
    expect([await retardLu(), valeurDe(await lireCumuls())?.get('awa moukoko')?.retard]).toEqual([1000, 1000]);
  });
});
