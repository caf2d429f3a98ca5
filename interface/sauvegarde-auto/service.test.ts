import { beforeAll, describe, expect, it } from 'vitest';
import type { ContenuSauvegarde } from '../store/sauvegarde/chiffrement';
import { creerPaireScellement, ouvrirScellee, type PaireScellement } from '../store/sauvegarde/scellee';
import { reussite, echec, type ResultatStore } from '../store/resultat';
import type { HoteSauvegardesAuto } from './hote';
import { nomSauvegardeAuto } from './retention';
import { executerSauvegardeAuto, messageBilan, type DependancesSauvegardeAuto, type DerniereSauvegardeAuto } from './service';

const PHRASE = 'caisse de Mokolo';
const contenu = (exporteLe: string): ContenuSauvegarde => ({
  application: 'com.kovali.moziba_pro',
  exporte_le: exporteLe,
  structure: { nomOrganisme: 'Tontine des marchandes' },
  membres_tontine: [{ id: 'm-1', nom: 'Awa Mbemba' }],
});

/** Folders in memory; a folder in `absents` is a USB key not plugged in. */
function hoteEnMemoire(absents: ReadonlySet<string> = new Set()) {
  const fichiers = new Map<string, Map<string, string>>([
    ['/docs', new Map()],
    ['/cle', new Map()],
  ]);
  const hote: HoteSauvegardesAuto = {
    dossiers: async () =>
      reussite([
        { chemin: '/docs', libelle: 'Documents', defaut: true },
        { chemin: '/cle', libelle: 'Clé USB', defaut: false },
      ]),
    ajouterDossier: async () => echec('non'),
    retirerDossier: async () => echec('non'),
    ecrire: async (dossier, nom, base64): Promise<ResultatStore<string>> => {
      if (absents.has(dossier)) return echec(`Dossier introuvable (clé USB débranchée ?) : ${dossier}.`);
      fichiers.get(dossier)!.set(nom, new TextDecoder().decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))));
      return reussite(`${dossier}/${nom}`);
    },
    lister: async (dossier) => reussite(absents.has(dossier) ? [] : [...fichiers.get(dossier)!.keys()].sort()),
    supprimer: async (dossier, nom) => reussite(fichiers.get(dossier)!.delete(nom)),
  };
  return { hote, fichiers };
}

let paire: PaireScellement;
beforeAll(async () => {
  const p = await creerPaireScellement(PHRASE, {}, 1000);
  if (!p.ok) throw new Error(p.message);
  paire = p.valeur;
});

function deps(hote: HoteSauvegardesAuto, etat: { derniere: DerniereSauvegardeAuto | null; tete: string | null; maintenant: number; configuree?: boolean }): DependancesSauvegardeAuto {
  return {
    hote,
    maintenant: () => etat.maintenant,
    lirePaire: async () => (etat.configuree === false ? null : paire),
    lireDerniere: async () => etat.derniere,
    memoriserDerniere: async (d) => {
      etat.derniere = d;
    },
    teteJournal: async () => etat.tete,
    contenu: async (exporteLe) => contenu(exporteLe),
  };
}

const MS = new Date(2026, 11, 14, 8, 15, 42).getTime();

describe('one automatic backup', () => {
  it('writes a file that opens with the passphrase alone into every folder that is there, and says which one failed', async () => {
    const { hote, fichiers } = hoteEnMemoire(new Set(['/cle']));
    const etat = { derniere: null, tete: 'a'.repeat(64), maintenant: MS };
    const bilan = await executerSauvegardeAuto('configuration', deps(hote, etat));
    const nom = nomSauvegardeAuto(MS);
    expect(bilan).toEqual({ type: 'faite', nomFichier: nom, reussis: ['Documents'], echecs: [{ libelle: 'Clé USB', message: 'Dossier introuvable (clé USB débranchée ?) : /cle.' }] });
    expect(messageBilan(bilan)).toBe("Sauvegarde automatique non écrite dans « Clé USB » (Dossier introuvable (clé USB débranchée ?) : /cle.).");
    expect(fichiers.get('/cle')!.size).toBe(0);
    const ouvert = await ouvrirScellee(JSON.parse(fichiers.get('/docs')!.get(nom)!), PHRASE);
    expect(ouvert).toEqual({ ok: true, valeur: contenu(new Date(MS).toISOString()) });
    expect(etat.derniere).toEqual({ reussie: { ms: MS, dossiers: ['Documents'], tete: 'a'.repeat(64) }, echecs: [{ libelle: 'Clé USB', message: 'Dossier introuvable (clé USB débranchée ?) : /cle.' }] });
  });

  it.each([
    ['not set up', 'configuration', { configuree: false }],
    ['closing with the journal where the last backup left it', 'fermeture', {}],
    ['start an hour later, data changed', 'demarrage', { tete: 'b'.repeat(64) }],
  ] as const)('writes nothing when not due: %s', async (_cas, occasion, change) => {
    const { hote, fichiers } = hoteEnMemoire();
    const etat = { derniere: { reussie: { ms: MS, dossiers: ['Documents'], tete: 'a'.repeat(64) }, echecs: [] }, tete: 'a'.repeat(64), maintenant: MS + 3_600_000, ...change };
    expect(await executerSauvegardeAuto(occasion, deps(hote, etat))).toEqual({ type: 'pas-due' });
    expect(fichiers.get('/docs')!.size + fichiers.get('/cle')!.size).toBe(0);
  });

  it('keeps the last success when every folder fails, so the home screen still tells the truth', async () => {
    const { hote } = hoteEnMemoire(new Set(['/docs', '/cle']));
    const avant = { ms: MS, dossiers: ['Documents'], tete: 'a'.repeat(64) };
    const etat = { derniere: { reussie: avant, echecs: [] } as DerniereSauvegardeAuto | null, tete: 'b'.repeat(64), maintenant: MS + 60_000 };
    const bilan = await executerSauvegardeAuto('fermeture', deps(hote, etat));
    expect(bilan.type === 'faite' && bilan.reussis).toEqual([]);
    expect(messageBilan(bilan)).toMatch(/^Sauvegarde automatique : aucun dossier n'a pu recevoir le fichier\. /);
    expect(etat.derniere?.reussie).toEqual(avant);
    expect(etat.derniere?.echecs).toHaveLength(2);
  });

  it('trims a folder by the retention rule once the new file is there, and never a folder it could not write to', async () => {
    const { hote, fichiers } = hoteEnMemoire(new Set(['/cle']));
    // Eight files of one day already in both folders: after the new one, the day keeps only the newest.
    for (const dossier of ['/docs', '/cle']) {
      for (let h = 0; h < 8; h++) fichiers.get(dossier)!.set(nomSauvegardeAuto(new Date(2026, 11, 14, h).getTime()), '{}');
      fichiers.get(dossier)!.set('notes.txt', 'à garder');
    }
    const etat = { derniere: null, tete: null, maintenant: MS };
    await executerSauvegardeAuto('restauration', deps(hote, etat));
    expect([...fichiers.get('/docs')!.keys()].sort()).toEqual([nomSauvegardeAuto(MS), 'notes.txt']);
    expect(fichiers.get('/cle')!.size).toBe(9);
  });
});
