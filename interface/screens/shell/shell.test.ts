import { describe, expect, it } from 'vitest';
import { ajusterTitre, clavierOuvert, estDispositionTelephone, gabaritDe } from './gabarit';
import { TAILLE_MAX_HISTORIQUE, depiler, empiler, type EntreeHistorique } from './historique';
import { detecterModeCollaborateur, type IndicesMode, type Interroger } from './mode';
import { etapeRetour, type EtatRetour } from './retour';
import { lireTheme, memoriserTheme } from './theme';

describe('history', () => {
  const accueil: EntreeHistorique = { ecran: 'accueil' };
  const m1: EntreeHistorique = { ecran: 'module', moduleId: 'module1' };
  const m2: EntreeHistorique = { ecran: 'module', moduleId: 'module2' };
  const parametres: EntreeHistorique = { ecran: 'parametres' };

  it('module1 → module2 → settings goes back to module2, module1, home, then stays', () => {
    let h = empiler([], accueil, m1);
    h = empiler(h, m1, m2);
    h = empiler(h, m2, parametres);
    let courant = parametres;
    const vus: string[] = [];
    for (let i = 0; i < 4; i++) {
      const r = depiler(h, courant);
      if (!r.bouger) {
        vus.push('reste');
        continue;
      }
      h = r.historique;
      courant = r.destination;
      vus.push(courant.moduleId ?? courant.ecran);
    }
    expect(vus).toEqual(['module2', 'module1', 'accueil', 'reste']);
  });

  it('staying on the same entry pushes nothing; another module does', () => {
    expect(empiler([accueil], m1, m1)).toEqual([accueil]);
    expect(empiler([accueil], m1, m2)).toEqual([accueil, m1]);
  });

  it('keeps only the last 40 entries', () => {
    let h: readonly EntreeHistorique[] = [];
    for (let i = 0; i < 41; i++) h = empiler(h, i % 2 ? m1 : m2, i % 2 ? m2 : m1);
    expect(h).toHaveLength(TAILLE_MAX_HISTORIQUE);
    expect(h[0]).toEqual(m1);
  });

  it('an empty history leads home from anywhere else', () => {
    expect(depiler([], m2)).toEqual({ bouger: true, destination: accueil, historique: [] });
  });
});

describe('back action steps', () => {
  const rien: EtatRetour = {
    calendrierOuvert: false,
    dialogueProtectionOuvert: false,
    dialogueSauvegardeOuvert: false,
    conflitsEnAttente: false,
    tiroirOuvert: false,
  };
  it.each([
    [{ ...rien, calendrierOuvert: true, tiroirOuvert: true, dialogueProtectionOuvert: true }, 'fermer-calendrier'],
    [{ ...rien, dialogueProtectionOuvert: true, tiroirOuvert: true }, 'annuler-navigation'],
    [{ ...rien, dialogueSauvegardeOuvert: true, conflitsEnAttente: true }, 'fermer-sauvegarde'],
    [{ ...rien, conflitsEnAttente: true, tiroirOuvert: true }, 'abandonner-conflits'],
    [{ ...rien, tiroirOuvert: true }, 'fermer-tiroirs'],
    [rien, 'espace-module'],
  ] as const)('%o → %s', (etat, attendu) => {
    expect(etapeRetour(etat)).toBe(attendu);
  });
});

describe('theme', () => {
  const stockage = (valeurs: Record<string, string>) =>
    ({
      getItem: (c: string) => valeurs[c] ?? null,
      setItem: (c: string, v: string) => {
        valeurs[c] = v;
      },
    }) as unknown as Storage;

  it.each([
    [{}, 'clair'],
    [{ 'kovali-theme': 'sombre' }, 'sombre'],
    [{ 'kovali-theme': 'sombre', 'kovali-theme-a1': 'clair' }, 'clair'],
    [{ 'kovali-theme': 'clair', 'kovali-theme-a1': 'sombre' }, 'sombre'],
    [{ 'kovali-theme': '{corrompu', 'kovali-theme-a1': 'violet' }, 'clair'],
  ] as const)('stored %o reads %s', (valeurs, attendu) => {
    expect(lireTheme(stockage({ ...valeurs }), 'a1')).toBe(attendu);
  });

  it('a dark choice by one account shows for another that never chose, until it chooses', () => {
    const valeurs: Record<string, string> = {};
    memoriserTheme(stockage(valeurs), 'a1', 'sombre');
    expect(lireTheme(stockage(valeurs), 'a2')).toBe('sombre');
    memoriserTheme(stockage(valeurs), 'a2', 'clair');
    expect(lireTheme(stockage(valeurs), 'a1')).toBe('sombre');
    expect(lireTheme(stockage(valeurs), 'a2')).toBe('clair');
  });

  it('an unreadable storage gives light without throwing', () => {
    const enPanne = {
      getItem: () => {
        throw new Error('bloqué');
      },
      setItem: () => {
        throw new Error('plein');
      },
    } as unknown as Storage;
    expect(lireTheme(enPanne, 'a1')).toBe('clair');
    expect(() => memoriserTheme(enPanne, 'a1', 'sombre')).not.toThrow();
  });
});

describe('mode detection', () => {
  const indices = (partiel: Partial<IndicesMode>): IndicesMode => ({
    hotePresent: false,
    chemin: '/',
    recherche: '',
    marqueurPresent: false,
    ...partiel,
  });
  const repondre =
    (statut: number, corps: string): Interroger =>
    async () =>
      new Response(corps, { status: statut });
  const echouer: Interroger = async () => {
    throw new TypeError('Failed to fetch');
  };
  const jamais: Interroger = async () => {
    throw new Error('must not ask');
  };

  it('never asks the server from the desktop host or a plain browser', async () => {
    expect(await detecterModeCollaborateur(indices({ hotePresent: true, marqueurPresent: true }), jamais)).toEqual({ type: 'proprietaire' });
    expect(await detecterModeCollaborateur(indices({}), jamais)).toEqual({ type: 'proprietaire' });
  });

  it.each([
    ['join path and invitation, request fails', indices({ chemin: '/rejoindre-equipe', recherche: '?invite=%20123456%20' }), echouer, 'collaborateur'],
    ['marker only, request fails', indices({ marqueurPresent: true }), echouer, 'proprietaire'],
    ['marker only, server answers', indices({ marqueurPresent: true }), repondre(200, '{"mode_principal":true,"app_nom":"K","revision":7}'), 'collaborateur'],
    ['invitation, HTML answer', indices({ hotePresent: true, recherche: '?invite=123456' }), repondre(200, '<!doctype html>'), 'proprietaire'],
    ['invitation, error status', indices({ recherche: '?invite=123456' }), repondre(500, '{"ok":false}'), 'collaborateur'],
    ['marker, answer without the flag', indices({ marqueurPresent: true }), repondre(200, '{"app_nom":"K"}'), 'proprietaire'],
    ['invitation, error status with a text body', indices({ marqueurPresent: true, recherche: '?invite=123456' }), repondre(404, 'Not Found'), 'collaborateur'],
    ['join path, error page in HTML', indices({ chemin: '/rejoindre-equipe' }), repondre(502, '<html>Bad Gateway</html>'), 'collaborateur'],
    ['join path, answer without the flag', indices({ marqueurPresent: true, chemin: '/rejoindre-equipe/' }), repondre(200, '{"app_nom":"K"}'), 'collaborateur'],
    ['marker only, error status', indices({ marqueurPresent: true }), repondre(500, '{"ok":false}'), 'proprietaire'],
    ['marker only, answer that is not JSON', indices({ marqueurPresent: true }), repondre(200, 'index.html introuvable'), 'proprietaire'],
    ['invitation from the desktop host, team server answers', indices({ hotePresent: true, recherche: '?invite=123456' }), repondre(200, '{"mode_principal":true}'), 'collaborateur'],
  ] as const)('%s → %s', async (_cas, ind, interroger, attendu) => {
    expect((await detecterModeCollaborateur(ind, interroger)).type).toBe(attendu);
  });

  it('keeps the trimmed invitation code and the server facts', async () => {
    const mode = await detecterModeCollaborateur(
      indices({ chemin: '/rejoindre-equipe', recherche: '?invite=%20654321' }),
      repondre(200, '{"mode_principal":true,"structure_nom":"Tontine Poto-Poto","revision":3}'),
    );
    expect(mode).toEqual({ type: 'collaborateur', codeInvitation: '654321', info: expect.objectContaining({ structure_nom: 'Tontine Poto-Poto', revision: 3 }) });
  });
});

describe('frame sizes', () => {
  it.each([
    [390, 'telephone'],
    [639, 'telephone'],
    [640, 'tablette'],
    [1023, 'tablette'],
    [1024, 'bureau'],
  ] as const)('%i px is %s', (largeur, attendu) => {
    expect(gabaritDe(largeur)).toBe(attendu);
  });

  it('phone layout also covers a small landscape touch screen', () => {
    expect(estDispositionTelephone(844, 390, true)).toBe(true);
    expect(estDispositionTelephone(844, 390, false)).toBe(false);
    expect(estDispositionTelephone(1000, 400, true)).toBe(false);
  });

  it('keyboard is open on a short viewport or a text focus, phones only', () => {
    const saisie = { tagName: 'INPUT', type: 'text' } as unknown as Element;
    const caseACocher = { tagName: 'INPUT', type: 'checkbox' } as unknown as Element;
    expect(clavierOuvert(390, 844, 500, null)).toBe(true);
    expect(clavierOuvert(390, 844, 844, saisie)).toBe(true);
    expect(clavierOuvert(390, 844, 844, caseACocher)).toBe(false);
    expect(clavierOuvert(800, 1000, 500, saisie)).toBe(false);
  });

  it('title fitting shrinks size, then spacing, then size, and stops at the floor', () => {
    expect(ajusterTitre(() => false)).toEqual({ taillePx: 16.5, espacementEm: 0 });
    expect(ajusterTitre((r) => r.taillePx > 14)).toEqual({ taillePx: 13.7, espacementEm: 0 });
    expect(ajusterTitre((r) => r.espacementEm > -0.02 || r.taillePx > 11.2)).toEqual({ taillePx: 11.2, espacementEm: -0.02 });
    const etapes: number[] = [];
    const final = ajusterTitre((r) => {
      etapes.push(r.taillePx);
      return true;
    });
    expect(etapes.length).toBeLessThanOrEqual(61);
    expect(final.espacementEm).toBe(-0.04);
    expect(final.taillePx).toBeLessThan(11.2);
  });
});

describe('screens offered', () => {
  it('reader and collaborator devices never reach settings, team or journal', async () => {
    const { ecranPermis } = await import('./offre');
    const { droitsDuRole } = await import('../../access/droits');
    const proprietaire = { type: 'proprietaire' } as const;
    const collaborateur = { type: 'collaborateur', info: null, codeInvitation: '' } as const;
    const restreints = ['parametres', 'equipe', 'journal'] as const;
    expect(restreints.map((e) => ecranPermis(e, droitsDuRole('proprietaire'), proprietaire))).toEqual([true, true, true]);
    expect(restreints.map((e) => ecranPermis(e, droitsDuRole('gestionnaire'), proprietaire))).toEqual([false, false, true]);
    expect(restreints.map((e) => ecranPermis(e, droitsDuRole('lecteur'), proprietaire))).toEqual([false, false, false]);
    expect(restreints.map((e) => ecranPermis(e, droitsDuRole('proprietaire'), collaborateur))).toEqual([false, false, false]);
    expect(ecranPermis('apropos', droitsDuRole('lecteur'), collaborateur)).toBe(true);
  });
});

describe('start-up screen', () => {
  it.each([
    ['collaborator not signed in', { type: 'collaborateur', info: null, codeInvitation: '123456' }, false, 0, false, 'rejoindre'],
    ['collaborator signed in', { type: 'collaborateur', info: null, codeInvitation: '' }, true, 0, false, null],
    ['owner device, no account', { type: 'proprietaire' }, false, 0, false, 'creation'],
    ['accounts, no session', { type: 'proprietaire' }, false, 2, false, 'verrouillage'],
    ['accounts, session but locked', { type: 'proprietaire' }, true, 2, true, 'verrouillage'],
    ['accounts, session open', { type: 'proprietaire' }, true, 2, false, null],
  ] as const)('%s → %s', async (_cas, mode, signe, nombreComptes, verrouille, attendu) => {
    const { ecranAcces } = await import('./demarrage');
    expect(ecranAcces({ mode, signe, nombreComptes, verrouille })).toBe(attendu);
  });
});
