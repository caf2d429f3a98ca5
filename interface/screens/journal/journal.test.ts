import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { EntreeJournal } from '../../store';
import { actionEnMots, ACTIONS_EN_MOTS, cibleEnMots, empreinteCourte, horodatageAffiche, messageVerification, verdictValable, type Verdict } from './affichage';
import { ACTIONS_JOURNAL } from '../../store';

describe('journal display', () => {
  const fuseau = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Africa/Brazzaville';
  });
  afterAll(() => {
    process.env.TZ = fuseau;
  });

  it('shows local time to the second (UTC+1 here) and a 12-character fingerprint', () => {
    expect(horodatageAffiche('2026-12-13T14:02:13.123Z')).toBe('13/12/2026 15:02:13');
    expect(horodatageAffiche('2026-12-31T23:30:00.000Z')).toBe('01/01/2027 00:30:00');
    expect(empreinteCourte('a'.repeat(12) + 'b'.repeat(52))).toBe('aaaaaaaaaaaa');
  });

  it.each([
    [{ intact: true, total: 0 }, 'Chaîne SHA-256 intacte (0 entrées).'],
    [{ intact: true, total: 42 }, 'Chaîne SHA-256 intacte (42 entrées).'],
    [{ intact: false, total: 42, anomalieIndex: 0 }, "Anomalie détectée à l'index 0."],
    [{ intact: false, total: 42, anomalieIndex: 17 }, "Anomalie détectée à l'index 17."],
  ])('%o reads "%s"', (resultat, texte) => {
    expect(messageVerification(resultat)).toBe(texte);
  });

  it('names every action the journal can hold in words', () => {
    expect(Object.values(ACTIONS_JOURNAL).filter((a) => !(a in ACTIONS_EN_MOTS))).toEqual([]);
    expect([actionEnMots('CREATION'), actionEnMots('MODIFICATION'), actionEnMots('GENERATION_EXEMPLES')]).toEqual(['Création', 'Modification', 'Exemples générés']);
  });
});

describe('what an entry concerns', () => {
  const cotisation = { id: '7576d11a-0000-4000-8000-000000000001', numero_recu: 'REC-2026-1234', nom_membre: 'Awa Mbemba', montant_total: 50000, montant_verse: 40000 };
  it.each<[string, Pick<EntreeJournal, 'cible' | 'details'>, Record<string, unknown> | undefined, string]>([
    ['a contribution: receipt, member, sum paid', { cible: `cotisations_tontine:${cotisation.id}`, details: 'version=2' }, cotisation, 'Cotisation REC-2026-1234 — Awa Mbemba — 40 000 FCFA'],
    ['a member: code and name, no sum', { cible: 'membres_tontine:m1', details: 'version=1' }, { code_membre: 'MEM-001', nom_complet: 'Blaise Nkouka' }, 'Fiche membre MEM-001 — Blaise Nkouka'],
    ['an empty sum is left out', { cible: 'caisse_secours:c1', details: 'version=1' }, { numero_piece: 'CAI-1', libelle_operation: 'Prêt Awa', montant: '' }, 'Opération secours CAI-1 — Prêt Awa'],
    ['a record deleted since', { cible: `cotisations_tontine:${cotisation.id}`, details: 'version=1' }, undefined, 'Cotisation (fiche supprimée depuis, n° interne 7576d11a)'],
    ['a deletion names its module and count', { cible: 'cotisations_tontine', details: 'nb=3' }, undefined, 'Cotisations & Reçus — 3 fiches'],
    ['examples generated', { cible: 'tous_modules', details: 'nb=15' }, undefined, 'Tous les modules — 15 fiches'],
    ['a restore counts its rows', { cible: 'base_locale', details: 'tables=5;lignes=1' }, undefined, 'Toutes les fiches de cet appareil — 1 fiche'],
    ['the profile', { cible: 'structure', details: 'Tontine Femmes' }, undefined, "Profil de l'organisation"],
    ['anything else as written', { cible: 'awa.k', details: 'operateur' }, undefined, 'awa.k'],
  ])('%s', (_cas, entree, fiche, attendu) => {
    expect(cibleEnMots(entree, fiche, 'FCFA')).toBe(attendu);
  });
});

describe('a verdict stands above the journal it read', () => {
  const entree = (hash: string) => ({ hash_courant: hash }) as EntreeJournal;
  const verdict: Verdict = { texte: 'Chaîne SHA-256 intacte (3 entrées).', intact: true, tete: 'c' };
  it.each<[string, Verdict | null, EntreeJournal[], Verdict | null]>([
    ['same newest entry: kept', verdict, [entree('c'), entree('b'), entree('a')], verdict],
    ['the journal grew since: dropped', verdict, [entree('e'), entree('d'), entree('c')], null],
    ['an empty journal verified, still empty: kept', { ...verdict, tete: null }, [], { ...verdict, tete: null }],
    ['an empty journal verified, no longer empty: dropped', { ...verdict, tete: null }, [entree('a')], null],
    ['no verdict', null, [entree('a')], null],
  ])('%s', (_cas, v, entrees, attendu) => {
    expect(verdictValable(v, entrees)).toEqual(attendu);
  });
});
