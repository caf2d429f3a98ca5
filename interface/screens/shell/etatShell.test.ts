// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Compte } from '../../access/compte';
import type { IdModule } from '../../catalogue';
import { RAISONS_VERROUILLAGE } from '../../access/session';
import type { CompteCollaborateur, SessionCollaborateur } from '../../team/session-collaborateur';
import {
  acteurDe,
  estSigne,
  etatInitial,
  MESSAGE_SANS_PIN,
  navigationRetour,
  transition,
  type ActionShell,
  type EffetShell,
  type EtatShell,
} from './etatShell';
import { minuterieMessage, veilleProprietaire, DUREE_MESSAGE_MS } from './servicesShell';
import { StoreShell, type DependancesShell } from './storeShell';

const compte = (id: string, role = 'proprietaire'): Compte => ({
  id,
  identifiant: id,
  nom_affiche: id,
  nom_complet: `Nom ${id}`,
  role,
  sel_hex: '',
  pin_hash_hex: '',
  actif: true,
  cree_le: '2026-01-01',
});
const AMINA = compte('amina');
const LECTEUR = compte('lecteur', 'lecteur');

const initial = (): EtatShell => etatInitial('module1', 'clair', { largeur: 1366, hauteur: 768, grossier: false });

/** Runs actions in order; gives the last state and every effect asked for. */
function suite(etat: EtatShell, ...actions: ActionShell[]): { etat: EtatShell; effets: EffetShell[] } {
  const effets: EffetShell[] = [];
  for (const action of actions) {
    const t = transition(etat, action);
    etat = t.etat;
    effets.push(...t.effets);
  }
  return { etat, effets };
}

const signe = (c: Compte = AMINA): EtatShell => suite(initial(), { type: 'comptes-lus', comptes: [c] }, { type: 'ouvrir-session', compte: c }, { type: 'charge' }).etat;
const ecran = (destination: EtatShell['ecran'], reinitialiser = false): ActionShell => ({
  type: 'naviguer',
  navigation: { type: 'ecran', destination, reinitialiser },
});
const module = (id: IdModule): ActionShell => ({ type: 'naviguer', navigation: { type: 'module', id } });
const retour = (etat: EtatShell): ActionShell[] => {
  const navigation = navigationRetour(etat);
  return navigation ? [{ type: 'naviguer', navigation }] : [];
};

describe('session: signed out, signed in, locked', () => {
  it.each([
    ['no accounts', { etat: 'premier-demarrage' } as const, 'fermee', false, []],
    ['a remembered session', { etat: 'ouvert', compte: AMINA } as const, 'ouverte', true, [{ type: 'utilisateur-courant', identifiant: 'amina' }]],
    ['no remembered session', { etat: 'verrouille', raison: RAISONS_VERROUILLAGE.demarrage } as const, 'verrouillee', false, []],
  ])('start-up with %s', (_cas, decision, session, signeAttendu, effetsAttendus) => {
    const { etat, effets } = suite(initial(), { type: 'comptes-lus', comptes: [AMINA], decision });
    expect(etat.session.etat).toBe(session);
    expect(estSigne(etat)).toBe(signeAttendu);
    expect(effets).toEqual(effetsAttendus);
  });

  it('signing in lands home with an empty history, remembers the session and rereads the accounts', () => {
    const { etat, effets } = suite(initial(), { type: 'comptes-lus', comptes: [AMINA] }, ecran('parametres'), { type: 'ouvrir-session', compte: AMINA });
    expect(etat).toMatchObject({ ecran: 'accueil', historique: [], formulaireModifie: false, session: { etat: 'ouverte', compte: AMINA } });
    expect(effets).toContainEqual({ type: 'session-ouverte', compte: AMINA });
    expect(effets).toContainEqual({ type: 'relire-comptes' });
  });

  it('locking keeps the account behind the lock, closes the drawer and forgets the session', () => {
    const { etat, effets } = suite(signe(), { type: 'tiroir', tiroir: 'plus' }, { type: 'verrouiller', raison: 'Pause', verrouillagePossible: true });
    expect(etat.session).toEqual({ etat: 'verrouillee', raison: 'Pause', compte: AMINA });
    expect(etat.tiroir).toBeNull();
    expect(effets).toEqual([{ type: 'session-fermee' }]);
    // Locked: the lock screen shows, with the locked account's rights still known.
    expect(acteurDe(etat).id).toBe('amina');
  });

  it.each([
    ['no lock screen plugged in', [AMINA], false],
    ['no account yet', [], true],
  ])('without a PIN (%s) the lock is refused with a message', (_cas, comptes, possible) => {
    const depart = suite(initial(), { type: 'comptes-lus', comptes }).etat;
    const { etat, effets } = suite(depart, { type: 'verrouiller', raison: 'x', verrouillagePossible: possible });
    expect(etat.session.etat).toBe('fermee');
    expect(etat.message).toMatchObject({ texte: MESSAGE_SANS_PIN, genre: 'info' });
    expect(effets).toEqual([]);
  });

  it('on a phone the lock signs out through the session instead', () => {
    const session = {} as SessionCollaborateur;
    const { etat, effets } = suite(initial(), { type: 'session-collaborateur', session }, { type: 'verrouiller', raison: 'x', verrouillagePossible: true });
    expect(etat.session.etat).toBe('fermee');
    expect(effets).toEqual([{ type: 'deconnecter-collaborateur' }]);
  });

  it('a collaborator who signs in lands home; the same account seen again changes nothing', () => {
    const c = { id: 'c1', identifiant: 'c1', nom_complet: 'C', role: 'operateur' } as CompteCollaborateur;
    const mode = { type: 'mode-detecte', mode: { type: 'collaborateur', info: null, codeInvitation: '' } } as const;
    const sur = suite(initial(), mode, { type: 'charge' }, ecran('aide')).etat;
    const apres = suite(sur, { type: 'compte-collaborateur', compte: c }).etat;
    expect(apres).toMatchObject({ ecran: 'accueil', historique: [] });
    expect(acteurDe(apres).role).toBe('operateur');
    expect(transition(apres, { type: 'compte-collaborateur', compte: c }).etat).toBe(apres);
  });
});

describe('navigation, history and back', () => {
  it('module1 → module2 → settings → back, back, back, back', () => {
    let etat = suite(signe(), module('module1'), module('module2'), ecran('parametres')).etat;
    expect(etat.historique.map((h) => h.moduleId ?? h.ecran)).toEqual(['accueil', 'module1', 'module2']);
    const vus: string[] = [];
    for (let i = 0; i < 4; i++) {
      const pas = retour(etat);
      if (pas.length === 0) vus.push('reste');
      etat = suite(etat, ...pas).etat;
      if (pas.length) vus.push(etat.ecran === 'module' ? etat.moduleId : etat.ecran);
    }
    expect(vus).toEqual(['module2', 'module1', 'accueil', 'reste']);
  });

  it('each choice of a module is a new visit, even of the module shown', () => {
    const etat = suite(signe(), module('module1'), module('module1')).etat;
    expect(etat.visiteModule).toBe(2);
    expect(etat.historique).toEqual([{ ecran: 'accueil' }]);
  });

  it.each([
    ['accueil', [{ type: 'defiler-haut' }, { type: 'recompter' }], {}],
    ['equipe', [{ type: 'defiler-haut' }, { type: 'relire-comptes' }], {}],
    ['journal', [{ type: 'defiler-haut' }], { ouvertureJournal: 1 }],
    ['membres', [{ type: 'defiler-haut' }], { ouvertureMembres: 1 }],
    ['aide', [{ type: 'defiler-haut' }], { ouvertureJournal: 0, ouvertureMembres: 0 }],
  ] as const)('going to %s asks for its effects', (destination, effetsAttendus, champs) => {
    const { etat, effets } = suite(signe(), module('module1'), ecran(destination));
    expect(etat.ecran).toBe(destination);
    expect(effets.slice(1)).toEqual(effetsAttendus);
    expect(etat).toMatchObject(champs);
  });

  it('home and a reset empty the history', () => {
    expect(suite(signe(), module('module1'), ecran('accueil')).etat.historique).toEqual([]);
    expect(suite(signe(), module('module1'), ecran('aide', true)).etat.historique).toEqual([]);
  });

  it('a screen the account may not open is not opened', () => {
    const { etat, effets } = suite(signe(LECTEUR), ecran('parametres'));
    expect(etat.ecran).toBe('accueil');
    expect(effets).toEqual([]);
  });

  it('showing a screen drops a success message but keeps an error', () => {
    const succes = suite(signe(), { type: 'message', texte: 'ok', genre: 'succes' }, ecran('aide')).etat;
    expect(succes.message).toBeNull();
    const erreur = suite(signe(), { type: 'message', texte: 'non', genre: 'erreur' }, ecran('aide')).etat;
    expect(erreur.message?.texte).toBe('non');
  });
});

describe('the guard on a form with unsaved changes', () => {
  const modifie = () => suite(signe(), module('module1'), { type: 'vue-espace', vue: 'formulaire' }, { type: 'formulaire-modifie', modifie: true }, { type: 'tiroir', tiroir: 'modules' }).etat;

  it.each([
    ['another screen', ecran('aide')],
    ['another module', module('module2')],
  ])('holds a navigation to %s and closes the drawer', (_cas, action) => {
    const { etat, effets } = suite(modifie(), action);
    expect(etat).toMatchObject({ ecran: 'module', moduleId: 'module1', tiroir: null, formulaireModifie: true });
    expect(etat.navigationEnAttente).not.toBeNull();
    expect(effets).toEqual([]);
  });

  it('"stay" drops the held navigation; the form keeps its changes', () => {
    const etat = suite(modifie(), ecran('aide'), { type: 'resoudre-navigation', quitter: false }).etat;
    expect(etat).toMatchObject({ ecran: 'module', navigationEnAttente: null, formulaireModifie: true, vueEspace: 'formulaire' });
  });

  it('"leave" runs the held navigation with the changes dropped', () => {
    const etat = suite(modifie(), module('module2'), { type: 'resoudre-navigation', quitter: true }).etat;
    expect(etat).toMatchObject({ ecran: 'module', moduleId: 'module2', navigationEnAttente: null, formulaireModifie: false, vueEspace: 'liste' });
    expect(etat.historique).toEqual([{ ecran: 'accueil' }, { ecran: 'module', moduleId: 'module1' }]);
  });

  it('back is held too, and applied on "leave"', () => {
    const avant = modifie();
    const etat = suite(avant, ...retour(avant), { type: 'resoudre-navigation', quitter: true }).etat;
    expect(etat).toMatchObject({ ecran: 'accueil', historique: [] });
  });
});

describe('training, theme, message line', () => {
  it('training on a form makes its module current; off again leaves the module', () => {
    const on = suite(signe(), { type: 'demarrer-formation', moduleId: 'module3' }).etat;
    expect(on).toMatchObject({ formation: true, moduleId: 'module3' });
    expect(suite(on, { type: 'formation', actif: false }).etat).toMatchObject({ formation: false, moduleId: 'module3' });
  });

  it('the theme toggles or takes the one chosen, and is remembered for the signed-in account', () => {
    const { etat, effets } = suite(signe(), { type: 'changer-theme' });
    expect(etat.theme).toBe('sombre');
    expect(effets).toEqual([{ type: 'memoriser-theme', idPreferences: 'amina', theme: 'sombre' }]);
    expect(suite(etat, { type: 'changer-theme', theme: 'sombre' }).etat.theme).toBe('sombre');
    // Before start-up ends, the device's own key.
    expect(transition(initial(), { type: 'changer-theme' }).effets).toEqual([{ type: 'memoriser-theme', idPreferences: null, theme: 'sombre' }]);
  });

  it('a message expires only if no newer one replaced it', () => {
    const deux = suite(initial(), { type: 'message', texte: 'a', genre: 'info' }, { type: 'message', texte: 'b', genre: 'info' }).etat;
    expect(transition(deux, { type: 'message-expire', numero: 1 }).etat.message?.texte).toBe('b');
    expect(transition(deux, { type: 'message-expire', numero: 2 }).etat.message).toBeNull();
  });
});

describe('the store and its services', () => {
  afterEach(() => vi.useRealTimers());

  const dependances = (): DependancesShell & { appels: string[] } => {
    const appels: string[] = [];
    return {
      appels,
      compterFiches: async () => ({ module1: 3 }),
      lireComptes: async () => ({ ok: true, comptes: [AMINA] }),
      memoriserSession: (id) => appels.push(`memoriser ${id}`),
      oublierSession: () => appels.push('oublier'),
      definirUtilisateurCourant: (id) => appels.push(`utilisateur ${id}`),
      memoriserTheme: () => undefined,
      defilerHaut: () => appels.push('haut'),
      verrouillagePossible: true,
    };
  };

  it('locks after the idle limit while signed in, with the idle reason; the watch stops at the lock', () => {
    vi.useFakeTimers();
    const deps = dependances();
    const store = new StoreShell(suite(initial(), { type: 'comptes-lus', comptes: [AMINA] }, { type: 'charge' }).etat, deps, [veilleProprietaire]);
    store.demarrer();
    store.ouvrirSession(AMINA);
    const memoire = store.memoireSession();
    memoire.set('x', 1);
    vi.advanceTimersByTime(14 * 60_000);
    expect(store.lire().session.etat).toBe('ouverte');
    vi.advanceTimersByTime(2 * 60_000);
    expect(store.lire().session).toEqual({ etat: 'verrouillee', raison: RAISONS_VERROUILLAGE.inactivite, compte: AMINA });
    expect(store.memoireSession().size).toBe(0);
    expect(deps.appels).toEqual(['memoriser amina', 'utilisateur amina', 'oublier', 'utilisateur null']);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a new message restarts the line\'s timer; it clears 5 seconds after the last one', () => {
    vi.useFakeTimers();
    const store = new StoreShell(initial(), dependances(), [minuterieMessage]);
    store.demarrer();
    store.afficherMessage('a');
    vi.advanceTimersByTime(DUREE_MESSAGE_MS - 1000);
    store.afficherMessage('b');
    vi.advanceTimersByTime(DUREE_MESSAGE_MS - 1000);
    expect(store.lire().message?.texte).toBe('b');
    vi.advanceTimersByTime(1000);
    expect(store.lire().message).toBeNull();
    store.arreter();
    store.afficherMessage('c');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a failed account read keeps the known accounts and shows the error', async () => {
    const deps = { ...dependances(), lireComptes: async () => ({ ok: false as const, message: 'Lecture des comptes impossible' }) };
    const store = new StoreShell(suite(initial(), { type: 'comptes-lus', comptes: [AMINA] }).etat, deps, []);
    await store.rechargerComptes();
    expect(store.lire().comptesUtilisateurs).toEqual([AMINA]);
    expect(store.lire().message).toMatchObject({ texte: 'Lecture des comptes impossible', genre: 'erreur' });
  });

  it('subscribers hear changes, not transitions that change nothing', () => {
    const store = new StoreShell(initial(), dependances(), []);
    const entendu = vi.fn();
    store.abonner(entendu);
    store.envoyer({ type: 'tiroir', tiroir: null });
    expect(entendu).not.toHaveBeenCalled();
    store.envoyer({ type: 'tiroir', tiroir: 'plus' });
    expect(entendu).toHaveBeenCalledTimes(1);
  });
});
