import { describe, expect, it } from 'vitest';
import { CATALOGUE, libelleChamp, type Champ } from '../../catalogue';
import { dispositionFormulaire, largeurChamp, pairesMobiles, pourcentagesLigne } from './disposition';

const module = (id: string) => {
  const m = CATALOGUE.find((x) => x.id === id);
  if (!m) throw new Error(id);
  return m;
};

// One string per row: "cle profil pct", fields separated by ", ".
const LIGNES_ATTENDUES: Record<string, string[]> = {
  module1: [
    'numero_recu modere 22, date_seance modere 22, date_echeance modere 22, nom_membre genereux 34',
    'nom_groupe genereux 38, numero_tour modere 25, quantite compact 12, prix_unitaire modere 25',
    'montant_total modere 34, montant_verse modere 33, reste_a_payer modere 33',
    'mode_paiement modere 50, statut modere 50',
    'observations pleine_largeur 100',
  ],
  module2: [
    'code_groupe modere 20, intitule_groupe etendu 40, periodicite genereux 30, quantite compact 10',
    'prix_unitaire modere 25, montant_total modere 25, frais_secours modere 25, statut modere 25',
    'observations pleine_largeur 100',
  ],
  module3: [
    'code_tour modere 25, date_levee modere 25, beneficiaire etendu 50',
    'nom_groupe genereux 38, quantite compact 12, prix_unitaire modere 25, montant_total modere 25',
    'montant_verse modere 22, reste_a_payer modere 22, mode_remise genereux 34, statut modere 22',
    'observations pleine_largeur 100',
  ],
  module4: [
    'code_membre modere 22, nom_complet etendu 45, role_membre genereux 33',
    'telephone modere 34, activite_quartier modere 33, nom_garant modere 33',
    'date_adhesion modere 50, statut modere 50',
    'observations pleine_largeur 100',
  ],
  module5: [
    'numero_piece modere 29, date_operation modere 28, type_operation genereux 43',
    'libelle_operation etendu 50, montant modere 25, mode_paiement modere 25',
    'reference_pv modere 50, statut modere 50',
    'observations pleine_largeur 100',
  ],
};

describe('form rows of the five modules on wide screens', () => {
  it.each(Object.entries(LIGNES_ATTENDUES))('%s', (id, attendu) => {
    const cellules = dispositionFormulaire(module(id).champs);
    const lignes: string[] = [];
    for (const c of cellules) {
      const texte = `${c.cle} ${c.profil} ${c.pct}`;
      if (lignes.length < c.ligne) lignes.push(texte);
      else lignes[c.ligne - 1] += `, ${texte}`;
    }
    expect(lignes).toEqual(attendu);
  });
});

describe('percentages of a row', () => {
  it.each([
    [[100], [100]],
    [[20, 40, 30, 10], [20, 40, 30, 10]], // exactly 100: kept
    [[20, 20, 30], [29, 28, 43]], // missing points go to the largest fraction, then the earlier field
    [[30, 10, 20, 20], [38, 12, 25, 25]], // equal fractions: the larger weight first
    [[40, 40, 20, 10], [36, 36, 18, 10]], // a share below 10 is raised to 10
  ])('%j → %j', (poids, attendu) => {
    const pcts = pourcentagesLigne(poids);
    expect(pcts).toEqual(attendu);
  });
});

describe('width profiles beyond the catalogue', () => {
  const champ = (c: Partial<Champ> & { cle: string }): Champ => ({ libelle: c.cle, type: 'texte', ...c });
  it.each([
    [champ({ cle: 'notes_long' }), 'pleine_largeur'],
    [champ({ cle: 'nb_enfants', type: 'entier' }), 'compact'],
    [champ({ cle: 'x', libelle: 'Âge du membre' }), 'compact'],
    [champ({ cle: 'kilometrage', type: 'entier' }), 'modere'],
    [champ({ cle: 'matricule' }), 'modere'],
    [champ({ cle: 'lieu_naissance', type: 'select', options: ['A'] }), 'genereux'],
    [champ({ cle: 'x', libelle: 'Nom complet du témoin' }), 'etendu'],
    [champ({ cle: 'x', libelle: 'Adresse postale' }), 'genereux'],
    [champ({ cle: 'x', libelle: 'Téléphone fixe' }), 'modere'],
    [champ({ cle: 'x', court: true }), 'modere'],
    [champ({ cle: 'x' }), 'genereux'],
  ])('%o → %s', (c, profil) => {
    expect(largeurChamp(c).profil).toBe(profil);
  });

  it('a lone narrow field moves up when the row above has room, else takes the last field of that row', () => {
    const t = (cle: string): Champ => champ({ cle, libelle: 'Texte' }); // genereux 30
    const m = (cle: string): Champ => champ({ cle, type: 'montant' }); // modere 20
    const lignes = (champs: Champ[]) => dispositionFormulaire(champs).map((c) => `${c.cle}:${c.ligne}:${c.pct}`);
    // 30+30+30 = 90, a 20 would exceed 100: alone on row 2, then moves up (110 ≤ 115).
    expect(lignes([t('a'), t('b'), t('c'), m('d')])).toEqual(['a:1:28', 'b:1:27', 'c:1:27', 'd:1:18']);
    // 30+30+30+... four fields full: the lone field takes the last field of the row above.
    expect(lignes([t('a'), t('b'), m('c'), m('d'), m('e')])).toEqual(['a:1:38', 'b:1:37', 'c:1:25', 'd:2:50', 'e:2:50']);
    // Never beside a full-width row.
    expect(lignes([champ({ cle: 'obs', type: 'textarea' }), m('e')])).toEqual(['obs:1:100', 'e:2:100']);
  });
});

describe('phone pairs', () => {
  it.each([
    ['module1', ['numero_tour', 'quantite', 'mode_paiement', 'statut']],
    ['module2', []],
    ['module3', []],
    ['module4', ['date_adhesion', 'statut']],
    ['module5', ['numero_piece', 'date_operation', 'montant', 'mode_paiement', 'reference_pv', 'statut']],
  ])('%s pairs exactly %j', (id, moities) => {
    const paires = pairesMobiles(module(id).champs, (c) => libelleChamp(c, 'FCFA').compatibleDemiColonne);
    expect([...paires].filter(([, col]) => col === 'half').map(([cle]) => cle)).toEqual(moities);
    expect(paires.size).toBe(module(id).champs.length);
  });


  it('pairs two fitting fields in a row; a fitting field before a non-fitting one or at the end stands alone', () => {
    const champs = ['a', 'b', 'c', 'd', 'e', 'f'].map((cle) => ({ cle, libelle: cle, type: 'texte' as const }));
    const demi = new Set(['a', 'b', 'c', 'e', 'f']);
    const paires = pairesMobiles(champs, (c) => demi.has(c.cle));
    expect([...paires]).toEqual([
      ['a', 'half'],
      ['b', 'half'],
      ['c', 'full'],
      ['d', 'full'],
      ['e', 'half'],
      ['f', 'half'],
    ]);
    expect(pairesMobiles(champs.slice(0, 3), (c) => demi.has(c.cle)).get('c')).toBe('full');
  });
});
