import { beforeEach, describe, expect, it } from 'vitest';
import { horodatageFichier } from '../../documents/noms';
import { TABLE_COMPTES, TABLE_FORMATION, TABLE_JOURNAL, TABLE_META } from '../base';
import { genererExemples } from '../exemples';
import { enregistrerFiche, supprimerFiches, type Fiche } from '../fiches';
import { lireJournal } from '../journal';
import { baseVierge, ecrireBrut, lireDonnees, toutLire, valeurDe } from '../outils-test';
import { lireParametre } from '../parametres';
import { chiffrerSauvegarde, dechiffrerSauvegarde, texteSauvegarde } from './chiffrement';
import { lireDerniereSauvegarde, rappelSauvegarde } from './rappel';
import { apercuRestauration, exporterSauvegarde, ouvrirSauvegarde, restaurerSauvegarde } from './sauvegarde';
import type { ResultatEnregistrement } from './services';

beforeEach(baseVierge);

const PHRASE = 'tontine-halles';
const STRUCTURE = { nomOrganisme: 'Tontine des Halles (non enregistré)' };

/** The file service, remembering what it was handed. */
function servicesFichier(reponse: ResultatEnregistrement = { ok: true, message: 'Fichier enregistré dans : /Documents/x', chemin: '/x' }) {
  const fichiers: { nom: string; type: string; texte: string; ouvrir?: boolean }[] = [];
  return {
    fichiers,
    enregistrerFichier: async (nom: string, type: string, base64: string, ouvrir?: boolean) => {
      fichiers.push({ nom, type, texte: Buffer.from(base64, 'base64').toString('utf8'), ouvrir });
      return reponse;
    },
  };
}

const tailles = async () =>
  Object.fromEntries(await Promise.all(['cotisations_tontine', 'membres_tontine'].map(async (t) => [t, (await toutLire(t)).length])));

describe('exporterSauvegarde', { timeout: 60_000 }, () => {
  it('writes the encrypted file under its name and type; it holds the profile in use and every table, training records included', async () => {
    await genererExemples();
    await enregistrerFiche('membres_tontine', { id: 'formation-1', nom_complet: 'Essai' }, 'awa', true);
    const services = servicesFichier();
    const etapes: string[] = [];
    const r = await exporterSauvegarde(PHRASE, { structure: STRUCTURE, services, surEtape: (e) => etapes.push(e) });

    expect(r).toMatchObject({ ok: true, message: 'Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /Documents/x' });
    expect(etapes).toEqual(['lecture', 'derivation', 'chiffrement', 'enregistrement']);
    const [fichier] = services.fichiers;
    expect([fichier!.type, fichier!.ouvrir]).toEqual(['application/json', false]);
    const contenu = valeurDe(await dechiffrerSauvegarde(JSON.parse(fichier!.texte), PHRASE));
    expect(Object.keys(contenu)).toEqual([
      'application', 'exporte_le', 'structure', 'cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours',
    ]);
    expect(fichier!.nom).toBe(`Sauvegarde KOVALI ${horodatageFichier(Date.parse(contenu.exporte_le))}.kovali.json`);
    expect([contenu.application, contenu.structure]).toEqual(['com.kovali.moziba_pro', STRUCTURE]);
    expect((contenu.membres_tontine as Fiche[]).map((f) => f.id).sort()).toEqual(['ex-module4-1', 'ex-module4-2', 'ex-module4-3', 'formation-1']);
    expect(await lireDerniereSauvegarde()).toBe(contenu.exporte_le);
    // Exports are not journalled.
    expect(valeurDe(await lireJournal()).map((e) => e.action)).toEqual(['GENERATION_EXEMPLES']);
  });

  it.each([
    { cas: 'a passphrase of 5 characters keeps the dialog open', phrase: 'abcde', reponse: undefined, attendu: { ok: false, message: 'La phrase de sauvegarde doit contenir au moins 6 caractères.', dialogueOuvert: true }, fichiers: 0 },
    { cas: 'a failed save closes the dialog with the save message alone', phrase: PHRASE, reponse: { ok: false, message: "Échec d'enregistrement Windows : disque plein" }, attendu: { ok: false, message: "Échec d'enregistrement Windows : disque plein", dialogueOuvert: false }, fichiers: 1 },
  ])('$cas, and no backup date is noted', async ({ phrase, reponse, attendu, fichiers }) => {
    const services = servicesFichier(reponse);
    expect(await exporterSauvegarde(phrase, { structure: STRUCTURE, services })).toEqual(attendu);
    expect(services.fichiers).toHaveLength(fichiers);
    expect(await lireDerniereSauvegarde()).toBeNull();
  });
});

describe('restaurerSauvegarde', { timeout: 60_000 }, () => {
  it('brings the tables and profile back and leaves accounts, journal, meta and training results alone but for one entry', async () => {
    await genererExemples();
    const services = servicesFichier();
    expect((await exporterSauvegarde(PHRASE, { structure: STRUCTURE, services })).ok).toBe(true);
    const texte = services.fichiers[0]!.texte;
    const avant = await tailles();

    await supprimerFiches('membres_tontine', ['ex-module4-1', 'ex-module4-2']);
    await enregistrerFiche('cotisations_tontine', { id: 'apres', numero_recu: 'R-9' });
    await ecrireBrut(TABLE_COMPTES, { id: 'c1', identifiant: 'proprietaire' });
    await ecrireBrut(TABLE_FORMATION, { id: 'f1' });
    const garde = async () => ({ comptes: await toutLire(TABLE_COMPTES), formation: await toutLire(TABLE_FORMATION), meta: await toutLire(TABLE_META), journal: await toutLire(TABLE_JOURNAL) });
    const gardeAvant = await garde();

    expect(await restaurerSauvegarde(texte, `${PHRASE} `, 'awa')).toEqual({ ok: false, message: 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.' });
    expect(await restaurerSauvegarde('pas du json', PHRASE, 'awa')).toEqual({ ok: false, message: 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.' });
    expect(await garde()).toEqual(gardeAvant);

    const r = valeurDe(await restaurerSauvegarde(texte, PHRASE, 'awa'));
    expect(r.message).toBe('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
    expect(r.bilan.structure).toEqual(STRUCTURE);
    expect(await tailles()).toEqual(avant);
    expect(valeurDe(await lireParametre('structure'))).toEqual(STRUCTURE);
    const apres = await garde();
    expect({ ...apres, journal: apres.journal.length }).toEqual({ ...gardeAvant, journal: gardeAvant.journal.length + 1 });
    const entree = valeurDe(await lireJournal()).at(-1)!;
    expect([entree.action, entree.cible, entree.details, entree.utilisateur]).toEqual(['RESTAURATION_SAUVEGARDE', 'base_locale', 'tables=5;lignes=15', 'awa']);
  });

  it('a record whose id is a number comes back with a text id; one without a usable id refuses the whole file', async () => {
    await ecrireBrut('caisse_secours', { id: 'garde' });
    const fichier = async (lignes: unknown[]) =>
      texteSauvegarde(valeurDe(await chiffrerSauvegarde({ application: 'a', exporte_le: '2026-01-01T00:00:00.000Z', structure: null, caisse_secours: lignes }, PHRASE, 10)));

    expect(await restaurerSauvegarde(await fichier([{ id: 'a' }, { id: true }]), PHRASE)).toEqual({
      ok: false, message: "La sauvegarde contient dans la table « caisse_secours » une fiche sans identifiant valide (ligne 2) : rien n'a été restauré.",
    });
    expect(await toutLire('caisse_secours')).toEqual([{ id: 'garde' }]);

    valeurDe(await restaurerSauvegarde(await fichier([{ id: 42, libelle_operation: 'x' }]), PHRASE));
    expect(await lireDonnees('caisse_secours')).toEqual([{ id: '42', libelle_operation: 'x' }]);
  });

  it('ouvrirSauvegarde decrypts and compares without writing anything', async () => {
    await genererExemples();
    const services = servicesFichier();
    await exporterSauvegarde(PHRASE, { structure: STRUCTURE, services });
    await enregistrerFiche('cotisations_tontine', { id: 'apres' });
    const journal = await toutLire(TABLE_JOURNAL);
    const { apercu } = valeurDe(await ouvrirSauvegarde(services.fichiers[0]!.texte, PHRASE));
    expect(apercu.lignes.find((l) => l.table === 'cotisations_tontine')).toMatchObject({ fichier: 3, appareil: 4, retirees: 1 });
    expect([apercu.fichierPlusAncien, apercu.confirmationRenforcee]).toEqual([true, true]);
    expect(await toutLire(TABLE_JOURNAL)).toEqual(journal);
    expect((await toutLire('cotisations_tontine')).length).toBe(4);
  });
});

describe('apercuRestauration', () => {
  const f = (id: string, modifie_le: string) => ({ id, modifie_le }) as unknown as Fiche;
  const contenu = (exporte_le: unknown, cotisations: unknown) => ({ application: 'a', exporte_le: exporte_le as string, structure: null, cotisations_tontine: cotisations });

  it.each([
    { cas: 'a newer file holding every device record', exporte: '2026-12-10T00:00:00.000Z', fichier: [f('a', ''), f('b', '')], plusAncien: false, retirees: 0, renforcee: false },
    { cas: 'a file older than the newest device change', exporte: '2026-12-01T00:00:00.000Z', fichier: [f('a', ''), f('b', '')], plusAncien: true, retirees: 0, renforcee: true },
    { cas: 'a newer file that lacks a device record', exporte: '2026-12-10T00:00:00.000Z', fichier: [f('a', '')], plusAncien: false, retirees: 1, renforcee: true },
    { cas: 'a file without a readable date', exporte: 'hier', fichier: [f('a', ''), f('b', '')], plusAncien: true, retirees: 0, renforcee: true },
  ])('$cas', ({ exporte, fichier, plusAncien, retirees, renforcee }) => {
    const appareil = { cotisations_tontine: [f('a', '2026-12-02T00:00:00.000Z'), f('b', '2026-12-05T08:00:00.000Z')], membres_tontine: [f('m', '2026-12-31T00:00:00.000Z')] };
    const a = apercuRestauration(contenu(exporte, fichier), appareil);
    expect([a.fichierPlusAncien, a.fichesRetirees, a.confirmationRenforcee]).toEqual([plusAncien, retirees, renforcee]);
    // Only the tables the file replaces count: the member table stays as it is.
    expect(a.derniereModificationAppareil).toBe('2026-12-05T08:00:00.000Z');
    expect(a.lignes.map((l) => [l.table, l.fichier, l.appareil])).toEqual([
      ['cotisations_tontine', fichier.length, 2], ['groupes_tontine', null, 0], ['levees_rotatives', null, 0], ['membres_tontine', null, 1], ['caisse_secours', null, 0],
    ]);
  });

  it('an empty device needs no second confirmation', () => {
    expect(apercuRestauration(contenu('2020-01-01T00:00:00.000Z', []), {}).confirmationRenforcee).toBe(false);
  });
});

describe('rappelSauvegarde', () => {
  const maintenant = Date.parse('2026-12-13T12:00:00.000Z');
  it.each([
    { cas: 'never made', derniere: null, enRetard: true, texte: /^Aucune sauvegarde chiffrée/ },
    { cas: 'eight days old', derniere: '2026-12-05T12:00:00.000Z', enRetard: true, texte: /^Dernière sauvegarde chiffrée le 05\/12\/2026 à \d\d:00, il y a plus d'une semaine\./ },
    { cas: 'six days old', derniere: '2026-12-07T12:00:00.000Z', enRetard: false, texte: /^Dernière sauvegarde chiffrée le 07\/12\/2026 à \d\d:00\.$/ },
  ])('$cas', ({ derniere, enRetard, texte }) => {
    const r = rappelSauvegarde(derniere, maintenant);
    expect(r.enRetard).toBe(enRetard);
    expect(r.texte).toMatch(texte);
  });
});
