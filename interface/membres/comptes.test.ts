import { describe, expect, it } from 'vitest';
import { calculerComptes, filtrerComptes, type FichesComptes } from './comptes';
import { cleNom, nommeMembre } from './noms';
import { destinataireRelance, messageRelance, nomTresoriere } from './relances';

describe('cleNom', () => {
  it.each([
    ['Maman Hortense Bazolo', 'MAMAN  hortense   bazolo '],
    ['Mme Edwige Loémba', 'mme edwige loemba'],
    ['Maman Hortense Bazolo (Stand Vivres)', 'Maman Hortense Bazolo (Tour #8)'],
    ['Élodie\tNgoma', 'elodie ngoma'],
  ])('%j and %j are one member', (a, b) => expect(cleNom(a)).toBe(cleNom(b)));

  it.each([
    ['Fulbert Samba', 'Fulbert Sambas'],
    ['Anne Mabiala', 'Annette Mabiala'],
  ])('%j and %j are two members', (a, b) => expect(cleNom(a)).not.toBe(cleNom(b)));

  it.each([
    ['Remboursement capital — M. Fulbert Samba', 'm. fulbert samba', true],
    ['Aide naissance — MME ROSINE ÉBATA', 'mme rosine ebata', true],
    ['Prêt à Fulbert Sambalo', 'fulbert samba', false],
    ['Collecte séance #08', '', false],
  ])('label %j names %j: %s', (libelle, cle, attendu) => expect(nommeMembre(libelle, cle)).toBe(attendu));
});

const cot = (id: string, nom_membre: string, montant_total: number, montant_verse: number, extra: object = {}) => ({
  id,
  numero_recu: `REC-${id}`,
  date_seance: '05/12/2026',
  nom_membre,
  nom_groupe: 'Tontine Femmes Marché Total',
  numero_tour: 'Semaine 09',
  montant_total,
  montant_verse,
  reste_a_payer: Math.max(0, montant_total - montant_verse),
  ...extra,
});

const FIXTURE: FichesComptes = {
  module1: [
    cot('c1', 'Awa Moukoko (Stand Poisson)', 50000, 50000),
    cot('c2', 'AWA  MOUKOKO', 50000, 20000),
    cot('c3', 'Blaise Nkouka', 25000, 0),
    cot('c4', 'Blaise Nkouka', 25000, 25000),
    // Neither example nor practice is anybody's money.
    cot('c5', 'Awa Moukoko', 900000, 0, { est_exemple: true }),
    cot('c6', 'Awa Moukoko', 800000, 0, { est_formation: true }),
  ],
  module3: [
    { id: 'l1', code_tour: 'LEV-001', date_levee: '12/12/2026', beneficiaire: 'Awa Moukoko (Tour #1)', nom_groupe: 'Tontine Femmes Marché Total', montant_total: 300000, montant_verse: 250000, reste_a_payer: 50000, statut: 'En cours de collecte' },
    { id: 'l2', code_tour: 'LEV-002', beneficiaire: 'Awa Moukoko', montant_total: 300000, montant_verse: 300000, reste_a_payer: 0, est_exemple: true },
  ],
  module4: [
    { id: 'm1', nom_complet: 'Awa Moukoko', telephone: '+242 06 600 00 01', nom_garant: 'Clarisse Ibara (Présidente)', role_membre: 'Membre cotisant (1 part)' },
    { id: 'm2', nom_complet: 'Blaise Nkouka', telephone: '', nom_garant: 'clarisse IBARA', role_membre: 'Membre cotisant (1 part)' },
    { id: 'm3', nom_complet: 'Clarisse Ibara', telephone: '+242 05 500 00 02', nom_garant: 'Awa Moukoko', role_membre: 'Trésorière / Caissière' },
    { id: 'm4', nom_complet: 'Denise Exemple', telephone: '+242 06 000 00 00', nom_garant: 'Clarisse Ibara', est_exemple: true },
  ],
  module5: [
    { id: 's1', numero_piece: 'CAI-1', type_operation: 'Prêt court terme accordé à un membre', libelle_operation: 'Prêt urgence — Awa Moukoko', montant: 40000 },
    { id: 's2', numero_piece: 'CAI-2', type_operation: 'Remboursement prêt solidaire', libelle_operation: 'Remboursement AWA MOUKOKO', montant: 10000 },
    { id: 's3', numero_piece: 'CAI-3', type_operation: 'Cotisation fonds de secours', libelle_operation: 'Collecte séance — 12 membres', montant: 24000 },
    { id: 's4', numero_piece: 'CAI-4', type_operation: 'Amende / Pénalité de retard', libelle_operation: 'Amende Awa Moukoko', montant: 5000, est_formation: true },
  ],
};

describe('calculerComptes', () => {
  const comptes = calculerComptes(FIXTURE);
  const de = (nom: string) => comptes.find((c) => c.cle === cleNom(nom))!;

  it('lists each member once, sorted by arrears, examples and practice left out', () => {
    expect(comptes.map((c) => [c.nom, c.totaux.retard])).toEqual([
      ['Awa Moukoko', 30000],
      ['Blaise Nkouka', 25000],
      ['Clarisse Ibara', 0],
    ]);
  });

  it("gathers a member's figures across modules 1, 3, 4 and 5", () => {
    const awa = de('awa moukoko');
    expect(awa.totaux).toEqual({ du: 100000, verse: 70000, retard: 30000, recu: 250000, aRemettre: 50000, net: 180000, exposition: 0 });
    expect(awa.cotisations.map((l) => l.id)).toEqual(['c1', 'c2']);
    expect(awa.levees.map((l) => l.id)).toEqual(['l1']);
    expect(awa.caisse.map((l) => [l.id, l.entree])).toEqual([
      ['s1', false],
      ['s2', true],
    ]);
    expect([awa.telephone, awa.idFiche, awa.groupes]).toEqual(['+242 06 600 00 01', 'm1', ['Tontine Femmes Marché Total']]);
  });

  it('finds in an emergency-fund label every member it names as whole words, each once', () => {
    const membres = ['M. Fulbert Samba', 'Fulbert Sambalo', 'Anne Mabiala', 'Jean-Paul Ngoma'].map((nom_complet, i) => ({ id: `n${i}`, nom_complet }));
    const caisse = [
      ['k1', 'Prêt à Fulbert Sambalo'],
      ['k2', 'Remboursement — M. FULBERT SAMBA et Anne  Mabiala (Anne Mabiala garante)'],
      ['k3', 'Aide jean-paul ngoma'],
      ['k4', 'Aide Jean-Paul Ngomaye'],
    ].map(([id, libelle_operation]) => ({ id, libelle_operation, montant: 1000 }));
    const comptes = calculerComptes({ module1: [], module3: [], module4: membres, module5: caisse });
    const lignes = (nom: string) => comptes.find((c) => c.cle === cleNom(nom))!.caisse.map((l) => l.id);
    expect([lignes('M. Fulbert Samba'), lignes('Fulbert Sambalo'), lignes('Anne Mabiala'), lignes('Jean-Paul Ngoma')]).toEqual([['k2'], ['k1'], ['k2'], ['k3']]);
  });

  it("shows a guarantor's exposure: the members they stand for and those members' arrears", () => {
    const clarisse = de('Clarisse Ibara');
    expect(clarisse.garanties.map((g) => [g.nom, g.retard])).toEqual([
      ['Awa Moukoko', 30000],
      ['Blaise Nkouka', 25000],
    ]);
    expect(clarisse.totaux.exposition).toBe(55000);
    expect(de('Awa Moukoko').garanties.map((g) => [g.nom, g.retard])).toEqual([['Clarisse Ibara', 0]]);
  });

  it('opens no account for a guarantor named nowhere else, unless a fund line names them', () => {
    const membres = [
      { id: 'g1', nom_complet: 'Awa Moukoko', nom_garant: 'Pasteur Moundele' },
      { id: 'g2', nom_complet: 'Blaise Nkouka', nom_garant: 'Maître Loemba' },
    ];
    const caisse = [{ id: 'k1', type_operation: 'Amende / Pénalité de retard', libelle_operation: 'Amende Maître Loemba', montant: 2000 }];
    const noms = calculerComptes({ module1: [], module3: [], module4: membres, module5: caisse }).map((c) => c.nom);
    expect(noms.sort()).toEqual(['Awa Moukoko', 'Blaise Nkouka', 'Maître Loemba']);
  });

  it('finds members by a search without case, accents or repeated spaces', () => {
    expect(filtrerComptes(comptes, '  moukoko ').map((c) => c.nom)).toEqual(['Awa Moukoko']);
    expect(filtrerComptes(comptes, 'CLARÏSSE').map((c) => c.nom)).toEqual(['Clarisse Ibara']);
    expect(filtrerComptes(comptes, '')).toHaveLength(3);
  });
});

describe('relances', () => {
  const comptes = calculerComptes(FIXTURE);
  const [awa, blaise, clarisse] = comptes;

  it('names the group, the amount due and the treasurer', () => {
    const tresoriere = nomTresoriere(FIXTURE.module4, { signataireNom: 'Autre Nom' });
    expect(tresoriere).toBe('Clarisse Ibara');
    expect(messageRelance(awa!, tresoriere, 'FCFA', 'Tontine des Halles')).toBe(
      [
        'Bonjour Awa Moukoko,',
        'Petit rappel du groupe « Tontine Femmes Marché Total » : il reste 30 000 FCFA de cotisations à régler.',
        'Merci de régulariser auprès de Clarisse Ibara dès que possible.',
        '— Tontine des Halles',
      ].join('\n'),
    );
  });

  it('falls back to the signatory when the directory has no treasurer', () => {
    expect(nomTresoriere([], { signataireTitre: 'Mme', signataireNom: 'Odile Massamba' })).toBe('Mme Odile Massamba');
  });

  it('goes only to a member in arrears with a phone number, in international form', () => {
    expect([awa, blaise, clarisse].map((c) => destinataireRelance(c!, '+242'))).toEqual(['242066000001', null, null]);
    const sansPrefixe = { ...awa!, telephone: '066123456' };
    expect(destinataireRelance(sansPrefixe, '+242')).toBe('242066123456');
  });
});
