import { beforeEach, describe, expect, it } from 'vitest';
import { CATALOGUE, type ModuleMetier } from '../catalogue';
import { enregistrerFiche, TABLE_FORMATION } from '../store';
import { baseVierge, ecrireBrut, toutLire } from '../store/outils-test';
import {
  apprenantDuCompte,
  documentAide,
  libellesChampsAide,
  chargerFormation,
  MESSAGE_EVALUATION_INCOMPLETE,
  noterEvaluation,
  questionsQuiz,
  referenceDiplome,
  titreCertificat,
  titreDiplome,
  type ReponsesQuiz,
  type ResultatFormation,
} from '.';

beforeEach(baseVierge);

const module1 = CATALOGUE[0]!;
const moduleDe = (id: string) => CATALOGUE.find((m) => m.id === id)!;

describe('questionsQuiz', () => {
  it.each([
    ['module1', 'Cotisation', 'N° reçu cotisation', "Reçu individuel de cotisation et feuille d'émargement séance A4"],
    ['module2', 'Groupe tontine', 'Code groupe', 'Règlement intérieur et barème officiel du groupe tontine A4'],
    ['module3', 'Tour de levée', 'N° ordre / tour', 'Calendrier rotatif des levées et procès-verbal de remise de cagnotte A4'],
    ['module4', 'Fiche membre', 'N° membre', 'Liste officielle des membres, rôles et garants de la tontine A4'],
    ['module5', 'Opération secours', 'N° pièce caisse', 'État officiel de la caisse de secours et trésorerie collective A4'],
  ])('%s: q1 to q5 with the object, the first mandatory field and the document as right options', (id, objet, champ, document) => {
    const m = moduleDe(id);
    const q = questionsQuiz(m);
    expect(q.map((x) => [x.id, x.enonce, x.options[x.bonneIndex]])).toEqual([
      ['q1', `Quel objet métier principal gère le module « ${m.nom} » ?`, objet],
      ['q2', `Lequel de ces champs appartient au formulaire du module « ${m.nom} » ?`, champ],
      ['q3', "Quel document officiel ce module permet-il d'éditer ?", document],
      ['q4', 'Où sont enregistrées vos données saisies en mode formation ?', "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles"],
      ['q5', "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?", "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application"],
    ]);
    expect(q.map((x) => x.options.length)).toEqual([3, 3, 3, 3, 3]);
  });

  // A wrong option must be a real thing of the program, never the right one, and never true of this module.
  it.each(CATALOGUE.map((m) => [m.id, m] as const))('%s: the wrong options of q1 to q3 come from the other modules', (_id, m) => {
    const [q1, q2, q3] = questionsQuiz(m);
    const autres = CATALOGUE.filter((a) => a !== m);
    const leurres = (q: { options: readonly string[]; bonneIndex: number }) => q.options.filter((_o, i) => i !== q.bonneIndex);
    for (const q of [q1!, q2!, q3!]) expect(new Set(q.options).size).toBe(3);
    for (const o of leurres(q1!)) expect(autres.map((a) => a.objetCentral)).toContain(o);
    for (const o of leurres(q2!)) {
      expect(autres.flatMap((a) => a.champs.map((c) => c.libelle))).toContain(o);
      expect(m.champs.map((c) => c.libelle)).not.toContain(o);
    }
    for (const o of leurres(q3!)) expect(autres.map((a) => a.documents[0]?.nom)).toContain(o);
  });

  it('the old give-away options are gone from every question', () => {
    const toutes = CATALOGUE.flatMap((m) => questionsQuiz(m).flatMap((q) => q.options));
    for (const evidente of ['Un compte cloud distant', 'Clé API distante', 'Mot de passe serveur', 'Aucun document', 'Une page web externe', 'Sur un serveur externe sur Internet']) {
      expect(toutes).not.toContain(evidente);
    }
  });

  const champsEssai = [
    { cle: 'a', libelle: 'Code groupe', type: 'texte', obligatoire: true },
    { cle: 'b', libelle: 'N° ordre / tour', type: 'texte' },
  ] as unknown as ModuleMetier['champs'];
  const essai = { nom: 'Essai', objetCentral: 'Objet', champs: champsEssai, documents: [] };
  it.each([
    ['a label of the module itself is never a wrong option', CATALOGUE, ['N° reçu cotisation', 'N° membre']],
    ['a catalogue too small for two: the spare texts', [essai, CATALOGUE[1]!], ['Numéro de carnet', 'Visa du commissaire']],
  ] as const)('q2: %s', (_cas, catalogue, attendus) => {
    const q2 = questionsQuiz(essai, catalogue)[1]!;
    expect(q2.options.filter((_o, i) => i !== q2.bonneIndex)).toEqual(attendus);
  });

  const facticeBase: Pick<ModuleMetier, 'nom' | 'objetCentral' | 'champs' | 'documents'> = { nom: 'Essai', objetCentral: 'Objet', champs: [], documents: [] };
  it.each([
    ['all fields optional: the first field', [{ cle: 'a', libelle: 'Premier', type: 'texte' }, { cle: 'b', libelle: 'Second', type: 'texte' }], 'Premier'],
    ['a mandatory field later: that one', [{ cle: 'a', libelle: 'Premier', type: 'texte' }, { cle: 'b', libelle: 'Requis', type: 'texte', obligatoire: true }], 'Requis'],
    ['no field at all: "Référence"', [], 'Référence'],
  ] as const)('q2 with %s', (_cas, champs, attendu) => {
    expect(questionsQuiz({ ...facticeBase, champs: champs as ModuleMetier['champs'] })[1]!.options[1]).toBe(attendu);
  });

  it('q3 of a module without documents names "Document ${nom} A4"', () => {
    expect(questionsQuiz(facticeBase)[2]!.options[1]).toBe('Document Essai A4');
  });
});

/** Answers with `bonnes` right ones first, the others wrong. */
function reponses(module: ModuleMetier, bonnes: number): ReponsesQuiz {
  return Object.fromEntries(questionsQuiz(module).map((q, i) => [q.id, i < bonnes ? q.bonneIndex : (q.bonneIndex + 1) % 3]));
}
const lignes = () => toutLire<ResultatFormation>(TABLE_FORMATION);

describe('noterEvaluation', () => {
  it.each([
    [5, 20, 'reussi', 'Évaluation réussie pour « $nom » : 20/20 (5/5 bonnes réponses). Certificat officiel débloqué !'],
    [4, 16, 'reussi', 'Évaluation réussie pour « $nom » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !'],
    [3, 12, 'en_cours', 'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.'],
    [0, 0, 'en_cours', 'Note obtenue : 0/20 (0/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.'],
  ])('%i right answers give %i/20, state %s and the message', async (bonnes, note, etat, message) => {
    const r = await noterEvaluation('Awa', module1, reponses(module1, bonnes), { ms: 1_700_000_004_821, jour: '05/12/2026' });
    expect(r).toMatchObject({ ok: true, score: note, bonnes, message: message.replace('$nom', module1.nom) });
    const reussi = etat === 'reussi';
    expect(await lignes()).toEqual([
      {
        id: 'Awa::module1', apprenant_id: 'Awa', module_id: 'module1', etat, note, reference: 'CERT-MZB-MODULE1-4821',
        ...(reussi ? { date_reussite: '05/12/2026', date_delivrance: '05/12/2026' } : {}),
      },
    ]);
  });

  it('a success at 16 then an attempt at 8 keeps 16, the first dates and the success, and reports 8 and 2', async () => {
    await noterEvaluation('Awa', module1, reponses(module1, 4), { ms: 1111, jour: '01/12/2026' });
    const r = await noterEvaluation('Awa', module1, reponses(module1, 2), { ms: 2222, jour: '09/12/2026' });
    expect(r).toMatchObject({ ok: true, score: 8, bonnes: 2, message: 'Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.' });
    expect(await lignes()).toEqual([
      { id: 'Awa::module1', apprenant_id: 'Awa', module_id: 'module1', etat: 'reussi', note: 16, reference: 'CERT-MZB-MODULE1-1111', date_reussite: '01/12/2026', date_delivrance: '01/12/2026' },
    ]);
  });

  it('the reference is fixed at the first attempt, even a failed one', async () => {
    await noterEvaluation('Awa', module1, reponses(module1, 1), { ms: 1_000_000_001_234, jour: '01/12/2026' });
    await noterEvaluation('Awa', module1, reponses(module1, 5), { ms: 1_000_000_005_678, jour: '02/12/2026' });
    await noterEvaluation('Awa', module1, reponses(module1, 3), { ms: 1_000_000_009_999, jour: '03/12/2026' });
    expect(await lignes()).toMatchObject([{ reference: 'CERT-MZB-MODULE1-1234', note: 20, date_reussite: '02/12/2026' }]);
  });

  it('tells which answers were wrong, what the right one was and why', async () => {
    const questions = questionsQuiz(module1);
    const choix: ReponsesQuiz = { q1: 0, q2: 0, q3: 1, q4: 2, q5: 1 };
    const r = await noterEvaluation('Awa', module1, choix, { ms: 1, jour: '01/12/2026' });
    if (!r.ok) throw new Error(r.message);
    expect(r.details.map((d) => [d.numero, d.juste, d.choisie, d.bonne])).toEqual([
      [1, true, 'Cotisation', 'Cotisation'],
      [2, false, 'Code groupe', 'N° reçu cotisation'],
      [3, true, questions[2]!.options[1], questions[2]!.options[1]],
      [4, false, "Sur l'appareil maître de l'équipe, qui les partage avec les téléphones", "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles"],
      [5, true, questions[4]!.options[1], questions[4]!.options[1]],
    ]);
    expect(r.details[1]!.explication).toBe(
      "« N° reçu cotisation » est un champ du formulaire de ce module ; « Code groupe » et « N° ordre / tour » n'y figurent pas.",
    );
    expect(r.details.every((d) => d.explication.length > 0)).toBe(true);
  });

  it.each([
    ['four answers of five', { q1: 0, q2: 1, q3: 1, q4: 0 }],
    ['no answer', {}],
    ['an answer that is not an option index', { q1: 0, q2: 1, q3: 1, q4: 0, q5: undefined }],
  ])('%s is refused and stores nothing', async (_cas, donnees) => {
    expect(await noterEvaluation('Awa', module1, donnees)).toEqual({ ok: false, message: MESSAGE_EVALUATION_INCOMPLETE });
    expect(MESSAGE_EVALUATION_INCOMPLETE).toBe("Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
    expect(await lignes()).toEqual([]);
  });
});

describe('chargerFormation', () => {
  it('two accounts with the same full name share their results; other learners are not mixed in', async () => {
    const caissiere = apprenantDuCompte({ nomComplet: 'Awa Mabiala', identifiant: 'awa' });
    const remplacante = apprenantDuCompte({ nomComplet: 'Awa Mabiala', identifiant: 'awa2' });
    await noterEvaluation(caissiere, module1, reponses(module1, 4), { ms: 5, jour: '01/12/2026' });
    await noterEvaluation('Paul', moduleDe('module2'), reponses(moduleDe('module2'), 5));
    const charge = await chargerFormation(remplacante);
    expect(charge.ok && charge.etat).toMatchObject({
      suivis: { module1: { note: 16, reference: 'CERT-MZB-MODULE1-0005', dateReussite: '01/12/2026' } },
      reussis: 1,
    });
    expect(charge.ok && Object.keys(charge.etat.suivis)).toEqual(['module1']);
  });

  it('a note that is not a number counts as none; practice records are counted per module, real ones not', async () => {
    await ecrireBrut(TABLE_FORMATION, { id: 'Awa::module3', apprenant_id: 'Awa', module_id: 'module3', note: '18', etat: 'reussi' });
    await ecrireBrut(TABLE_FORMATION, { id: 'Awa::x', apprenant_id: 'Awa', module_id: 7, note: 20 });
    await enregistrerFiche('cotisations_tontine', { numero_recu: 'E1' }, 'awa', true);
    await enregistrerFiche('cotisations_tontine', { numero_recu: 'E2' }, 'paul', true);
    await enregistrerFiche('cotisations_tontine', { numero_recu: 'R1' }, 'awa');
    await enregistrerFiche('caisse_secours', { numero_piece: 'E3' }, 'awa', true);
    const charge = await chargerFormation('Awa');
    expect(charge).toEqual({
      ok: true,
      etat: { suivis: { module3: { note: null } }, pratiques: { module1: 2, module2: 0, module3: 0, module4: 0, module5: 1 }, reussis: 0 },
    });
  });
});

describe('titles', () => {
  it('a certificate takes the stored note, dates and reference, and stands in for what is missing', () => {
    expect(titreCertificat('Awa', module1, { note: 20, reference: 'CERT-MZB-MODULE1-0042', dateReussite: '01/12/2026', dateDelivrance: '01/12/2026' }, '13/12/2026')).toEqual({
      typeTitre: 'certificat', apprenant: 'Awa', moduleNom: module1.nom, note: 20, reference: 'CERT-MZB-MODULE1-0042', dateReussite: '01/12/2026', dateDelivrance: '01/12/2026',
    });
    expect(titreCertificat('Awa', module1, { note: null }, '13/12/2026')).toEqual({
      typeTitre: 'certificat', apprenant: 'Awa', moduleNom: module1.nom, note: 16, reference: 'CERT-MZB-MODULE1', dateReussite: '13/12/2026', dateDelivrance: '13/12/2026',
    });
  });

  it('the diploma is dated today and its reference follows the time of each opening', () => {
    expect(titreDiplome('Awa', '13/12/2026', 1_765_000_000_937)).toEqual({
      typeTitre: 'diplome', apprenant: 'Awa', reference: 'DIPL-MZB-0937', dateReussite: '13/12/2026', dateDelivrance: '13/12/2026',
    });
    expect(referenceDiplome(1_765_000_001_938)).not.toBe(referenceDiplome(1_765_000_000_937));
    expect(referenceDiplome(7)).toBe('DIPL-MZB-0007');
  });
});

describe('help pages', () => {
  const champ = (libelle: string, obligatoire = false) => ({ cle: libelle, libelle, type: 'texte' as const, obligatoire });
  it.each([
    ['the mandatory fields, in catalogue order', [champ('A'), champ('B', true), champ('C'), champ('D', true)], ['B', 'D']],
    ['the first four when none is mandatory', [champ('A'), champ('B'), champ('C'), champ('D'), champ('E')], ['A', 'B', 'C', 'D']],
    ['fewer than four optional fields: all of them', [champ('A')], ['A']],
  ])('step 2 lists %s', (_cas, champs, attendus) => {
    expect(libellesChampsAide({ champs })).toEqual(attendus);
  });

  it('names the first document, else "Document A4"', () => {
    expect(documentAide(module1)).toBe("Reçu individuel de cotisation et feuille d'émargement séance A4");
    expect(documentAide({ documents: [] })).toBe('Document A4');
  });
});
