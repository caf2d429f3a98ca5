import { beforeEach, describe, expect, it } from 'vitest';
import { trouverModule, type ModuleMetier } from '../../catalogue';
import { lirePremierEcran, restaurerTables, type Fiche } from '../../store';
import { baseVierge, MOTEURS_INDEX, moteurIndex } from '../../store/outils-test';
import { etatListeInitial } from './etat-liste';
import { chargerFiches, chargerPremiereTranche } from './lecture';
import { fichesListees, type CritereListe } from './tri';

beforeEach(baseVierge);

const mod = (id: string): ModuleMetier => trouverModule(id)!;

// A small deterministic generator: the same tables on every run.
function suite(graine: number) {
  let x = graine;
  return (n: number) => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return Math.floor(x / 65536) % n;
  };
}

/** `n` records whose sort column takes few values (many ties), with equal modifie_le here and there. */
function fiches(module: ModuleMetier, n: number, valeurs: readonly unknown[], graine = 7): Record<string, unknown>[] {
  const tirer = suite(graine);
  const colonne = module.triDefaut.colonne;
  return Array.from({ length: n }, (_, i) => ({
    id: `f-${String(tirer(100000)).padStart(5, '0')}-${i}`,
    op_uuid: `op-${i}`,
    version_enregistrement: 1,
    cree_le: '2026-01-01T00:00:00.000Z',
    modifie_le: `2026-01-01T00:00:${String(tirer(30)).padStart(2, '0')}.000Z`,
    est_exemple: tirer(10) === 0,
    est_formation: tirer(8) === 0,
    statut: ['Payée à temps', 'Paiement partiel'][tirer(2)],
    nom_membre: `Membre ${tirer(50)}`,
    [colonne]: valeurs[tirer(valeurs.length)],
  }));
}

async function remplir(module: ModuleMetier, lignes: Record<string, unknown>[]): Promise<void> {
  const r = await restaurerTables({ [module.table]: lignes }, 'test');
  expect(r.ok).toBe(true);
}

/** What the whole load lists for these criteria. */
async function listeComplete(module: ModuleMetier, formation: boolean, critere: CritereListe): Promise<Fiche[]> {
  const r = await chargerFiches(module, formation);
  if (!r.ok) throw new Error(r.message);
  return fichesListees(module, r.fiches, critere);
}

const ids = (liste: readonly Fiche[]) => liste.map((f) => f.id);

describe.each(MOTEURS_INDEX)('first screen read ahead through the list index, %s', (_moteur, sansEnregistrements) => {
  moteurIndex(sansEnregistrements);

  it.each([
    // module, values of its default sort column (dates desc, dates asc, names asc, codes asc)
    ['module1', ['05/12/2026', '28/11/2026', '01/01/2027', '', 'pas une date', ' 05/12/2026 ']],
    ['module3', ['05/12/2026', '28/11/2026', '01/01/2027', '', '2026-11-30']],
    // Accents, case, signs the collation ranks, and characters no key can place (œ, ß, an ignorable soft hyphen).
    ['module4', ['Élodie Ngoma', 'elodie ngoma', 'Émile', 'Eric', 'Zoé', 'abel', 'Œuvre', 'Bœuf', 'Straße', 'a\u00adb', 'a-b', 'a b', 'a_b', '', 'ab']],
    ['module2', ['GRP-001', 'GRP-010', 'GRP-002', 'grp 1', 'GRP_1', 'GRP.1', 'G', 'GRP-1a']],
  ])('%s: the first rows are exactly those the whole load lists first', async (id, valeurs) => {
    const module = mod(id);
    await remplir(module, fiches(module, 400, valeurs));
    for (const formation of [false, true]) {
      const critere = etatListeInitial(module);
      const complete = await listeComplete(module, formation, critere);
      for (const nombre of [1, 7, 60]) {
        const tranche = await chargerPremiereTranche(module, formation, critere, nombre);
        expect(tranche).not.toBeNull();
        // Rows said to be the whole list must be exactly that.
        expect(ids(tranche!.lignes)).toEqual(ids(tranche!.complete ? complete : complete.slice(0, nombre)));
      }
    }
  });

  it('applies a kept search and status filter, and says when the rows are the whole list', async () => {
    const module = mod('module1');
    await remplir(module, fiches(module, 300, ['05/12/2026', '28/11/2026']));
    const critere = { ...etatListeInitial(module), recherche: 'membre 4', filtre: 'Paiement partiel' };
    const complete = await listeComplete(module, false, critere);
    const courte = await chargerPremiereTranche(module, false, critere, 5);
    expect(ids(courte!.lignes)).toEqual(ids(complete.slice(0, 5)));
    const toute = await chargerPremiereTranche(module, false, critere, complete.length + 10);
    expect([ids(toute!.lignes), toute!.complete]).toEqual([ids(complete), true]);
  });

  it.each([
    ['another sort than the default', async (m: ModuleMetier) => ({ ...etatListeInitial(m), triColonne: 'numero_recu', triSens: 'asc' as const })],
    ['the default column in the other direction', async (m: ModuleMetier) => ({ ...etatListeInitial(m), triSens: 'asc' as const })],
  ])('gives nothing ahead for %s: the whole load shows the list', async (_cas, preparer) => {
    const module = mod('module1');
    await remplir(module, fiches(module, 50, ['05/12/2026', '28/11/2026']));
    expect(await chargerPremiereTranche(module, false, await preparer(module), 10)).toBeNull();
  });

  it('gives up rather than scan the whole table for a search that keeps almost nothing', async () => {
    const module = mod('module1');
    await remplir(module, fiches(module, 60, ['05/12/2026']));
    const lire = (limiteBalayage: number) => lirePremierEcran({ module, formation: false, nombre: 5, garder: (f) => f.nom_membre === 'Membre 3', limiteBalayage });
    expect(await lire(20)).toEqual({ ok: true, valeur: null });
    expect(await lire(100)).toMatchObject({ ok: true, valeur: { complet: true } });
  });
});
