import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Compte } from '../access/compte';
import { structureParDefaut } from '../profil/structure';
import { CLE_INVITATIONS_EQUIPE, enregistrerFiche, lireJournal, TABLE_COMPTES, TABLE_META, type Fiche, type ResultatStore } from '../store';
import { baseVierge, ecrireBrut, toutLire, valeurDe } from '../store/outils-test';
import {
  CLE_MODIFICATIONS_RECUES,
  ConsoleEquipe,
  ETAT_SERVEUR_INITIAL,
  libelleAppareil,
  lireEtatServeur,
  MESSAGES_CONSOLE,
  type CommandesConsole,
  type EnvironnementConsole,
  type EtatConsole,
} from './console';
import { ECRITURES_STORE, type EcrituresTirage } from './tirage';

// The accounts' and invitations' storing can be made to fail, as a full or locked database would.
const pannesStockage = vi.hoisted(() => ({ comptes: false, invitations: false }));
vi.mock('./tirage', async (original) => {
  const reel = await original<typeof import('./tirage')>();
  const refus = { ok: false as const, message: 'Base occupée.' };
  return {
    ...reel,
    stockerComptesRecus: async (recus: readonly unknown[]) => (pannesStockage.comptes ? refus : reel.stockerComptesRecus(recus)),
    stockerInvitationsRecues: async (recues: readonly unknown[]) => (pannesStockage.invitations ? refus : reel.stockerInvitationsRecues(recues)),
  };
});

const T = 'cotisations_tontine';
const URL = 'http://192.168.1.20:47820';
const ETAT_ACTIF = { actif: true, ip: '192.168.1.20', port: 47820, url_base: URL, sessions: [], revision: 1 };

class StockageMemoire implements Storage {
  private readonly m = new Map<string, string>();
  get length() {
    return this.m.size;
  }
  clear() {
    this.m.clear();
  }
  getItem(k: string) {
    return this.m.get(k) ?? null;
  }
  key(i: number) {
    return [...this.m.keys()][i] ?? null;
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
  setItem(k: string, v: string) {
    this.m.set(k, v);
  }
}

interface Banc {
  console: ConsoleEquipe;
  tirages: unknown[];
  publies: Record<string, unknown>[];
  messages: [string, string][];
  etats: EtatConsole[];
  /** What each storing of pulled changes told the screen: [type, id, version] per change, or null. */
  donnees: (unknown[][] | null)[];
  comptes: number;
  demarrages: string[];
  commandes: CommandesConsole;
  stockage: StockageMemoire;
  /** The console's period while it runs. */
  minuterie: (() => void) | null;
  /** The numbers the console confirmed to the server, in order. */
  confirmations: number[];
}

function banc(options: { ecritures?: EcrituresTirage; commandes?: Partial<CommandesConsole>; hote?: boolean; stockage?: StockageMemoire } = {}): Banc {
  const b = { tirages: [], publies: [], messages: [], etats: [], donnees: [], comptes: 0, demarrages: [], minuterie: null, confirmations: [] } as unknown as Banc;
  b.stockage = options.stockage ?? new StockageMemoire();
  b.commandes = {
    demarrer: async (_port, json) => {
      b.publies.push(JSON.parse(json) as Record<string, unknown>);
      return JSON.stringify(ETAT_ACTIF);
    },
    arreter: async () => null,
    etat: async () => ETAT_SERVEUR_INITIAL,
    majSnapshot: async (json) => {
      b.publies.push(JSON.parse(json) as Record<string, unknown>);
      return { ok: true, revision: 2 };
    },
    tirer: async () => b.tirages.shift() ?? { mutations: [], comptes_maj: null, invitations_maj: null, sessions: [], revision: 1 },
    confirmer: async (n) => (b.confirmations.push(n), { ok: true }),
    revoquer: async () => null,
    ...options.commandes,
  };
  const env: EnvironnementConsole = {
    commandes: b.commandes,
    hotePresent: () => options.hote ?? true,
    utilisateur: () => 'tresoriere',
    structure: structureParDefaut,
    surEtat: (e) => b.etats.push(e),
    surMessage: (t, g) => b.messages.push([t, g]),
    surDonnees: (changements) =>
      b.donnees.push(changements && changements.map((c) => (c.type === 'upsert' ? [c.type, c.fiche.id, c.fiche.version_enregistrement] : [c.type, c.id]))),
    surComptes: () => b.comptes++,
    surDemarrage: (u) => b.demarrages.push(u),
    ecritures: options.ecritures,
    stockage: b.stockage,
    minuteries: {
      setInterval: (f) => ((b.minuterie = f), 1),
      clearInterval: () => void (b.minuterie = null),
    },
    texteErreur: (e) => (e instanceof Error ? e.message : String(e)),
  };
  b.console = new ConsoleEquipe(env);
  return b;
}

async function bancDemarre(options: Parameters<typeof banc>[0] = {}): Promise<Banc> {
  const b = banc(options);
  await b.console.basculer();
  b.publies.length = 0;
  b.messages.length = 0;
  return b;
}

const upsert = (id: string, op: string, valeurs: Record<string, unknown> = {}, utilisateur: string | null = 'awa') => ({
  type: 'upsert',
  table: T,
  op_uuid: op,
  record: { id, op_uuid: op, nom_membre: `Membre ${id}`, version_enregistrement: 1, ...valeurs },
  ...(utilisateur === null ? {} : { utilisateur }),
});
const session = { token: 'abcdef0123456789', identifiant: 'awa', nom_complet: 'Awa K.', role: 'operateur', device_label: 'Tecno Spark', derniere_activite_ms: 0 };
const tirage = (mutations: unknown[], extra: Record<string, unknown> = {}) => ({ mutations, sessions: [], revision: 5, ...extra });
const collaborateur = (premierAcces: boolean, actif = true): Compte => ({
  id: 'c1',
  identifiant: 'awa',
  nom_affiche: 'awa',
  nom_complet: 'Awa K.',
  role: 'operateur',
  sel_hex: 'ancien-sel',
  pin_hash_hex: 'ancien-pin',
  mot_de_passe_hash_hex: 'ancien-mdp',
  actif,
  premier_acces: premierAcces,
  cree_le: '2026-01-01T00:00:00.000Z',
});
const journal = async () => valeurDe(await lireJournal()).map((e) => [e.action, e.cible, e.utilisateur]);
const fiches = async () => Object.fromEntries((await toutLire<Fiche>(T)).map((f) => [f.id, [f.nom_membre, f.version_enregistrement]]));

beforeEach(async () => {
  pannesStockage.comptes = false;
  pannesStockage.invitations = false;
  await baseVierge();
});

describe("applying the console's pull", () => {
  it('stores each change in order through the write path, journalled under its author', async () => {
    const b = await bancDemarre();
    b.tirages.push(
      tirage([
        upsert('r1', 'op1'),
        upsert('r1', 'op2', { nom_membre: 'Awa corrigée', version_enregistrement: 2 }),
        upsert('r2', 'op3', {}, null),
        { type: 'delete', table: T, op_uuid: 'op4', id: 'r2', utilisateur: 'awa' },
        { type: 'autre', table: T, op_uuid: 'op5' },
      ]),
    );
    await b.console.cycle();
    expect(await fiches()).toEqual({ r1: ['Awa corrigée', 2] });
    expect((await journal()).slice(1)).toEqual([
      ['CREATION', `${T}:r1`, 'awa'],
      ['MODIFICATION', `${T}:r1`, 'awa'],
      ['CREATION', `${T}:r2`, 'collab_wifi'],
      ['SUPPRESSION_GROUPEE', T, 'awa'],
    ]);
    expect(b.donnees).toEqual([[['upsert', 'r1', 1], ['upsert', 'r1', 2], ['upsert', 'r2', 1], ['delete', 'r2']]]);
    expect(b.console.etat().serveur.revision).toBe(5);
    // Stored as the server serves them: nothing to send back.
    expect(b.publies).toHaveLength(0);
  });

  it('skips a change for a table outside the catalogue and applies the rest', async () => {
    const b = await bancDemarre();
    b.tirages.push(tirage([{ ...upsert('x', 'op1'), table: 'comptes' }, { ...upsert('y', 'op2'), table: 'inventee' }, upsert('r1', 'op3')]));
    await b.console.cycle();
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1] });
    expect(await toutLire(TABLE_COMPTES)).toEqual([]);
    expect(b.console.etat().modificationsEnAttente).toBe(0);
  });

  it('the same upsert pulled twice changes nothing the second time', async () => {
    const b = await bancDemarre();
    b.tirages.push(tirage([upsert('r1', 'op1')]), tirage([upsert('r1', 'op1', { nom_membre: 'rejouée' })]));
    await b.console.cycle();
    await b.console.cycle();
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1] });
    expect((await journal()).filter(([a]) => a === 'CREATION' || a === 'MODIFICATION')).toHaveLength(1);
  });

  it('a failing write keeps that change, applies the others, and retries it on the next cycles', async () => {
    let echecs = 3;
    const ecritures: EcrituresTirage = {
      ...ECRITURES_STORE,
      enregistrer: async (table, record, u, op): Promise<ResultatStore<unknown>> =>
        record.id === 'r2' && echecs-- > 0 ? { ok: false, message: "L'espace de stockage est plein." } : ECRITURES_STORE.enregistrer(table, record, u, op),
    };
    const b = await bancDemarre({ ecritures });
    b.tirages.push(tirage([upsert('r1', 'op1'), upsert('r2', 'op2'), upsert('r2', 'op3', { nom_membre: 'plus récente' }), upsert('r3', 'op4')]));
    await b.console.cycle();
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1], r3: ['Membre r3', 1] });
    // The later change of r2 waits behind the failed one; phones still see both in the snapshot.
    expect(b.console.etat().modificationsEnAttente).toBe(2);
    expect((b.publies.at(-1)!.tables as Record<string, Fiche[]>)[T]!.find((f) => f.id === 'r2')?.nom_membre).toBe('plus récente');
    expect(JSON.parse(b.stockage.getItem(CLE_MODIFICATIONS_RECUES)!).mutations).toHaveLength(2);

    await b.console.cycle();
    expect(b.messages).toEqual([]);
    await b.console.cycle();
    // Third failure in a row: the owner is told once.
    expect(b.messages).toHaveLength(1);
    expect(b.messages[0]![0]).toMatch(/^Une modification envoyée par awa \(table cotisations_tontine, fiche r2\) n'a pas pu être enregistrée/);
    expect(b.messages[0]![1]).toBe('erreur');

    await b.console.cycle();
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1], r2: ['plus récente', 2], r3: ['Membre r3', 1] });
    expect(b.console.etat().modificationsEnAttente).toBe(0);
    expect(b.stockage.getItem(CLE_MODIFICATIONS_RECUES)).toBeNull();
  });

  it('changes received but not stored survive a reload of the interface', async () => {
    const stockage = new StockageMemoire();
    const ecritures: EcrituresTirage = { ...ECRITURES_STORE, enregistrer: async () => ({ ok: false, message: 'Base fermée.' }) };
    const b = await bancDemarre({ ecritures, stockage });
    b.tirages.push(tirage([upsert('r1', 'op1'), { type: 'delete', table: T, op_uuid: 'op2', id: 'r9', utilisateur: 'awa' }]));
    await b.console.cycle();
    expect(await fiches()).toEqual({});
    b.console.detruire();

    const rechargee = banc({ stockage });
    await rechargee.console.demarrer();
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1] });
    expect((await journal()).filter(([a]) => a === 'CREATION')).toEqual([['CREATION', `${T}:r1`, 'awa']]);
    expect(stockage.getItem(CLE_MODIFICATIONS_RECUES)).toBeNull();
  });

  it('changes that failed to store are retried while the server is stopped and after a restart of the console, until stored', async () => {
    let panne = true;
    const stockage = new StockageMemoire();
    const ecritures: EcrituresTirage = {
      ...ECRITURES_STORE,
      enregistrer: async (table, record, u, op) => (panne ? { ok: false, message: "Base fermée." } : ECRITURES_STORE.enregistrer(table, record, u, op)),
    };
    const b = await bancDemarre({ ecritures, stockage });
    b.tirages.push(tirage([upsert('r1', 'op1')]));
    await b.console.cycle();
    await b.console.basculer();
    expect(b.console.serveurActif()).toBe(false);
    expect(b.minuterie).not.toBeNull();
    await b.console.cycle();
    expect(b.console.etat().modificationsEnAttente).toBe(1);
    b.console.detruire();

    const rechargee = banc({ ecritures, stockage });
    await rechargee.console.demarrer();
    expect(await fiches()).toEqual({});
    panne = false;
    expect(rechargee.minuterie).not.toBeNull();
    await rechargee.console.cycle();
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1] });
    expect(rechargee.console.etat().modificationsEnAttente).toBe(0);
    expect(stockage.getItem(CLE_MODIFICATIONS_RECUES)).toBeNull();
    // Nothing left to store and no server: the period stops.
    expect(rechargee.minuterie).toBeNull();
  });

  it.each([
    ['null', { comptes_maj: null }],
    ['absent', {}],
    ['empty', { comptes_maj: [] }],
    ['not a list', { comptes_maj: 'rien' }],
  ])('comptes_maj %s leaves the accounts untouched', async (_cas, extra) => {
    await ecrireBrut(TABLE_COMPTES, collaborateur(true));
    const b = await bancDemarre();
    b.tirages.push({ mutations: [], sessions: [], revision: 3, ...extra });
    await b.console.cycle();
    expect(await toutLire(TABLE_COMPTES)).toEqual([collaborateur(true)]);
    expect(b.comptes).toBe(0);
  });

  it('comptes_maj stores a first-access personalisation without undoing a revocation made here', async () => {
    await ecrireBrut(TABLE_COMPTES, collaborateur(true, false));
    const b = await bancDemarre();
    const duServeur = { ...collaborateur(false, true), sel_hex: 'nouveau-sel', pin_hash_hex: 'nouveau-pin', mot_de_passe_hash_hex: 'nouveau-mdp', role: 'proprietaire' };
    b.tirages.push(tirage([], { comptes_maj: [duServeur, { id: 'inconnu', premier_acces: false, sel_hex: 'x', pin_hash_hex: 'x', mot_de_passe_hash_hex: 'x' }] }));
    await b.console.cycle();
    expect(await toutLire(TABLE_COMPTES)).toEqual([
      { ...collaborateur(false, false), sel_hex: 'nouveau-sel', pin_hash_hex: 'nouveau-pin', mot_de_passe_hash_hex: 'nouveau-mdp' },
    ]);
    expect(b.comptes).toBe(1);
  });

  it("a publication that was reading when the server's account changes arrived never sends them back undone", async () => {
    await ecrireBrut(TABLE_COMPTES, collaborateur(true));
    const duServeur = { ...collaborateur(false), sel_hex: 'nouveau-sel', pin_hash_hex: 'nouveau-pin', mot_de_passe_hash_hex: 'nouveau-mdp' };
    let lever: (v: unknown) => void = () => undefined;
    const b = await bancDemarre({ commandes: { tirer: () => new Promise((ok) => (lever = ok)) } });
    valeurDe(await enregistrerFiche(T, { id: 'locale', nom_membre: 'Saisie locale' }));
    // The pull is on the wire while the publication reads the accounts as they were.
    const cycle = b.console.cycle();
    const publication = b.console.publier();
    await new Promise((ok) => setTimeout(ok, 30));
    lever(tirage([], { comptes_maj: [duServeur] }));
    await Promise.all([cycle, publication]);
    expect(b.publies.length).toBeGreaterThan(0);
    for (const p of b.publies) expect(p.comptes).toEqual([expect.objectContaining({ sel_hex: 'nouveau-sel', premier_acces: false })]);
  });

  it('invitations_maj takes the statuses the server set and keeps invitations made here meanwhile', async () => {
    const inv = (code: string, statut: string) => ({ code, collaborateur_id: 'c1', statut, expire_le: '2026-01-01T00:15:00.000Z' });
    await ecrireBrut(TABLE_META, { cle: CLE_INVITATIONS_EQUIPE, valeur: [inv('222222', 'active'), inv('111111', 'active')] });
    const b = await bancDemarre();
    b.tirages.push(tirage([], { invitations_maj: [inv('111111', 'consommee'), inv('333333', 'reservee')] }));
    await b.console.cycle();
    const [ligne] = await toutLire<{ cle: string; valeur: unknown }>(TABLE_META);
    expect(ligne?.valeur).toEqual([inv('222222', 'active'), inv('111111', 'consommee')]);
  });
});

describe('confirming the pull', () => {
  const numerotee = (n: number, m: Record<string, unknown>) => ({ ...m, sequence: n });

  it('confirms up to the last number once stored, and never past a change still waiting', async () => {
    let echecs = 1;
    const ecritures: EcrituresTirage = {
      ...ECRITURES_STORE,
      enregistrer: async (table, record, u, op) =>
        record.id === 'r2' && echecs-- > 0 ? { ok: false, message: 'Base occupée.' } : ECRITURES_STORE.enregistrer(table, record, u, op),
    };
    const b = await bancDemarre({ ecritures });
    const file = [numerotee(1, upsert('r1', 'op1')), numerotee(2, upsert('r2', 'op2')), numerotee(3, upsert('r3', 'op3'))];
    b.tirages.push(tirage(file, { jusqu_a: 3 }), tirage(file, { jusqu_a: 3 }), tirage([], { jusqu_a: 3 }));
    await b.console.cycle();
    expect(b.confirmations).toEqual([1]);
    // The server hands all three over again: each lands once, and the rest is confirmed.
    await b.console.cycle();
    await b.console.cycle();
    expect(b.confirmations).toEqual([1, 3]);
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1], r2: ['Membre r2', 1], r3: ['Membre r3', 1] });
    expect((await journal()).filter(([a]) => a === 'CREATION')).toHaveLength(3);
    expect(b.console.etat().modificationsEnAttente).toBe(0);
  });

  // The server numbers its account and invitation changes among the changes: one not stored here
  // holds the confirmation short of its number, so the server keeps handing it over.
  it.each([
    ['accounts', { comptes: true, invitations: false }, [1]],
    ['invitations', { comptes: false, invitations: true }, [2]],
    ['both', { comptes: true, invitations: true }, [1]],
    ['neither', { comptes: false, invitations: false }, [4]],
  ])('%s not stored here are not confirmed', async (_cas, pannes, attendues) => {
    Object.assign(pannesStockage, pannes);
    await ecrireBrut(TABLE_COMPTES, { ...collaborateur(true), premier_acces: true });
    const b = await bancDemarre();
    const compte = { ...collaborateur(false), sel_hex: 's', pin_hash_hex: 'p', mot_de_passe_hash_hex: 'm' };
    const invitation = { code: '111111', collaborateur_id: 'c1', statut: 'consommee' };
    b.tirages.push(
      tirage([numerotee(1, upsert('r1', 'op1')), numerotee(4, upsert('r2', 'op2'))], {
        jusqu_a: 4, comptes_maj: [compte], sequence_comptes: 2, invitations_maj: [invitation], sequence_invitations: 3,
      }),
    );
    await b.console.cycle();
    expect(b.confirmations).toEqual(attendues);
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1], r2: ['Membre r2', 1] });
  });

  it("a change handed over again after the owner edited its record does not undo the owner's edit", async () => {
    const b = await bancDemarre({ commandes: { confirmer: async () => Promise.reject(new Error('Disque plein.')) } });
    const change = numerotee(1, upsert('r1', 'op1', { nom_membre: 'du téléphone' }));
    b.tirages.push(tirage([change], { jusqu_a: 1 }));
    await b.console.cycle();
    const stockee = (await toutLire<Fiche>(T))[0];
    expect(valeurDe(await enregistrerFiche(T, { ...stockee, op_uuid: 'op-proprio', nom_membre: 'de la trésorière' }))).toBeTruthy();
    // The confirmation was lost: the server hands the same change over again.
    b.tirages.push(tirage([change], { jusqu_a: 1 }));
    await b.console.cycle();
    expect(await fiches()).toEqual({ r1: ['de la trésorière', 2] });
    expect((await journal()).filter(([a]) => a === 'CREATION' || a === 'MODIFICATION')).toHaveLength(2);
  });

  it('a deletion handed over twice is journalled once', async () => {
    const b = await bancDemarre({ commandes: { confirmer: async () => Promise.reject(new Error('Disque plein.')) } });
    const suppression = numerotee(1, { type: 'delete', table: T, op_uuid: 'op9', id: 'r9', utilisateur: 'awa' });
    b.tirages.push(tirage([suppression], { jusqu_a: 1 }), tirage([suppression], { jusqu_a: 1 }));
    await b.console.cycle();
    await b.console.cycle();
    expect((await journal()).filter(([a]) => a === 'SUPPRESSION_GROUPEE')).toHaveLength(1);
  });

  it('tells the owner at start what the host kept aside', async () => {
    const misDeCote = "Le fichier d’état du partage Wi-Fi était illisible : il a été mis de côté sous le nom « wifi_state.json.illisible-20261214-181500 ».";
    const b = banc({ commandes: { demarrer: async () => JSON.stringify({ ...ETAT_ACTIF, mis_de_cote: [misDeCote] }) } });
    await b.console.basculer();
    expect(b.messages).toEqual([[`${misDeCote} ${MESSAGES_CONSOLE.demarrage(URL)}`, 'erreur']]);
  });
});

describe("publishing after a pull: only what the server does not serve already", () => {
  const supprimer = (id: string, op: string) => ({ type: 'delete', table: T, op_uuid: op, id, utilisateur: 'awa' });
  const compte = { id: 'c1', identifiant: 'awa', nom_affiche: 'awa', nom_complet: 'Awa K.', role: 'operateur', sel_hex: 's', pin_hash_hex: 'p', actif: true, premier_acces: true, cree_le: '2026-01-01T00:00:00.000Z' };
  const rien = async () => undefined;

  it.each([
    ['stored as served: created, changed, deleted', rien, rien, [upsert('r1', 'op1'), upsert('r1', 'op2', { version_enregistrement: 2 }), supprimer('r1', 'op3')], {}, 0],
    ['stored here at another version than the server gave', rien, rien, [upsert('r1', 'op1', { version_enregistrement: 3 })], {}, 1],
    [
      "the store keeps a value the server's copy lacks",
      async () => void valeurDe(await enregistrerFiche(T, { id: 'r1', nom_membre: 'Awa', observations: 'gardée ici' })),
      rien,
      [upsert('r1', 'op2', { version_enregistrement: 2 })],
      {},
      1,
    ],
    // The replay journals nothing: the local change's entry is what tells.
    ['a local change not published yet, beside a replayed change', rien, async () => void valeurDe(await enregistrerFiche(T, { id: 'locale' })), [upsert('r1', 'op1'), upsert('r1', 'op1')], {}, 1],
    [
      'accounts the server changed, stored here',
      async () => void (await ecrireBrut(TABLE_COMPTES, compte)),
      rien,
      [upsert('r1', 'op1')],
      { comptes_maj: [{ ...compte, premier_acces: false, sel_hex: 's2', pin_hash_hex: 'p2', mot_de_passe_hash_hex: 'm2' }] },
      1,
    ],
  ])('%s: %#', async (_cas, avantDemarrage, apresDemarrage, mutations, extra, publications) => {
    await avantDemarrage();
    const b = await bancDemarre();
    await apresDemarrage();
    b.tirages.push(tirage(mutations, extra));
    await b.console.cycle();
    expect(b.publies).toHaveLength(publications);
    // Whatever was decided, the state now counts as published: an idle cycle sends nothing more.
    await b.console.cycle();
    expect(b.publies).toHaveLength(publications);
  });

  it('after a pull left unpublished, a local change publishes all of it, the pulled records included', async () => {
    const b = await bancDemarre();
    b.tirages.push(tirage([upsert('r1', 'op1')]));
    await b.console.cycle();
    expect(b.publies).toHaveLength(0);
    valeurDe(await enregistrerFiche(T, { id: 'locale', nom_membre: 'Saisie locale' }));
    await b.console.cycle();
    expect(b.publies).toHaveLength(1);
    expect((b.publies[0]!.tables as Record<string, Fiche[]>)[T]!.map((f) => f.id).sort()).toEqual(['locale', 'r1']);
  });
});

describe('the cycle', () => {
  it('publishes at start, then only when the data changed', async () => {
    const b = banc({ commandes: { demarrer: async (_p, json) => (b.publies.push(JSON.parse(json) as Record<string, unknown>), { ...ETAT_ACTIF, sessions: [session] }) } });
    await b.console.basculer();
    expect(b.publies).toHaveLength(1);
    // The console's own journal entries (start, revocation) change no published data.
    await b.console.revoquer(b.console.etat().serveur.sessions[0]!);
    await b.console.cycle();
    await b.console.cycle();
    expect(b.publies).toHaveLength(1);
    valeurDe(await enregistrerFiche(T, { id: 'locale', nom_membre: 'Saisie locale' }));
    await b.console.cycle();
    await b.console.cycle();
    expect(b.publies).toHaveLength(2);
    expect((b.publies[1]!.tables as Record<string, Fiche[]>)[T]!.map((f) => f.id)).toEqual(['locale']);
  });

  it('triggers meeting a running cycle make one more cycle right after it, not one each; a failing pull leaves the next cycle free', async () => {
    let liberer: (v: unknown) => void = () => undefined;
    let appels = 0;
    const b = await bancDemarre({
      commandes: {
        tirer: () => {
          appels++;
          if (appels === 1) return new Promise((ok) => (liberer = ok));
          if (appels === 2) return Promise.reject(new Error('hôte injoignable'));
          return Promise.resolve(tirage([upsert('r2', 'op2')]));
        },
      },
    });
    const premier = b.console.cycle();
    await vi.waitFor(() => expect(appels).toBe(1));
    const cycles = [premier, b.console.cycle(), b.console.cycle()];
    liberer(tirage([upsert('r1', 'op1')]));
    await Promise.all(cycles);
    expect(appels).toBe(2);
    await b.console.cycle();
    expect(appels).toBe(3);
    expect(await fiches()).toEqual({ r1: ['Membre r1', 1], r2: ['Membre r2', 1] });
  });

  it('a pull waits while a snapshot is on the wire, so that the snapshot that follows carries what it pulled', async () => {
    let lever: (v: unknown) => void = () => undefined;
    let tirages = 0;
    const b = await bancDemarre({
      commandes: {
        majSnapshot: (json) => {
          b.publies.push(JSON.parse(json) as Record<string, unknown>);
          return b.publies.length === 1 ? new Promise((ok) => (lever = ok)) : Promise.resolve({ ok: true });
        },
        // Stored here at another version than the server's: the snapshot must carry this store's.
        tirer: async () => (tirages++, tirage(tirages === 1 ? [upsert('r1', 'op1', { version_enregistrement: 4 })] : [])),
      },
    });
    valeurDe(await enregistrerFiche(T, { id: 'locale', nom_membre: 'Saisie locale' }));
    const publication = b.console.publier();
    await vi.waitFor(() => expect(b.publies).toHaveLength(1));
    const cycle = b.console.cycle();
    await new Promise((ok) => setTimeout(ok, 20));
    expect(tirages).toBe(0);
    lever({ ok: true });
    await Promise.all([publication, cycle]);
    const ids = b.publies.map((p) => (p.tables as Record<string, Fiche[]>)[T]!.map((f) => f.id));
    expect(ids).toEqual([['locale'], ['locale', 'r1']]);
  });

  it('a change pulled and stored while a publication reads the store is laid over that publication', async () => {
    // Stored elsewhere than in the store the publication reads, and at once: only the console can carry it.
    const stockees: string[] = [];
    const ecritures: EcrituresTirage = {
      enregistrer: async (_t, record) => (stockees.push(String(record.id)), { ok: true, valeur: null }),
      supprimer: async () => ({ ok: true, valeur: null }),
    };
    const b = await bancDemarre({ ecritures, commandes: { tirer: async () => tirage(stockees.length === 0 ? [upsert('r1', 'op1')] : []) } });
    valeurDe(await enregistrerFiche(T, { id: 'locale', nom_membre: 'Saisie locale' }));
    const [publication, cycle] = [b.console.publier(), b.console.cycle()];
    await Promise.all([publication, cycle]);
    expect(stockees).toEqual(['r1']);
    expect((b.publies[0]!.tables as Record<string, Fiche[]>)[T]!.map((f) => f.id)).toEqual(['locale', 'r1']);
  });

  it('does nothing while the server is stopped', async () => {
    let appels = 0;
    const arrete = banc({ commandes: { tirer: async () => (appels++, tirage([])) } });
    await arrete.console.cycle();
    expect(appels).toBe(0);
  });
});

describe('start, stop and revocation', () => {
  it('on Windows the first start tells of the firewall prompt, later starts do not', async () => {
    const stockage = new StockageMemoire();
    const surWindows = { demarrer: async () => JSON.stringify({ ...ETAT_ACTIF, systeme: 'windows' }) };
    const premier = banc({ stockage, commandes: surWindows });
    await premier.console.basculer();
    expect(premier.messages).toEqual([[`${MESSAGES_CONSOLE.demarrage(URL)} ${MESSAGES_CONSOLE.pareFeuWindows}`, 'succes']]);
    await premier.console.basculer();
    await premier.console.basculer();
    expect(premier.messages.at(-1)).toEqual([MESSAGES_CONSOLE.demarrage(URL), 'succes']);
    const ailleurs = banc();
    await ailleurs.console.basculer();
    expect(ailleurs.messages).toEqual([[MESSAGES_CONSOLE.demarrage(URL), 'succes']]);
  });

  it('start adopts the status, rebuilds links, journals and tells; stop resets and journals', async () => {
    const b = banc();
    await b.console.basculer();
    expect(b.console.etat().serveur).toMatchObject({ actif: true, url_base: URL });
    expect(b.demarrages).toEqual([URL]);
    expect(b.messages).toEqual([[MESSAGES_CONSOLE.demarrage(URL), 'succes']]);
    await b.console.basculer();
    expect(b.console.etat().serveur).toEqual(ETAT_SERVEUR_INITIAL);
    expect(b.messages.at(-1)).toEqual(['Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.', 'succes']);
    expect(await journal()).toEqual([
      ['DEMARRAGE_WIFI_LOCAL', URL, 'tresoriere'],
      ['ARRET_WIFI_LOCAL', 'serveur_lan', 'tresoriere'],
    ]);
  });

  it('a failing host command leaves the status as it was', async () => {
    const b = banc({ commandes: { demarrer: () => Promise.reject(new Error('Écoute impossible : adresse déjà utilisée')) } });
    await b.console.basculer();
    expect(b.console.etat().serveur.actif).toBe(false);
    expect(b.messages).toEqual([['Impossible de basculer le serveur Wi-Fi local : Écoute impossible : adresse déjà utilisée', 'erreur']]);
    expect(await journal()).toEqual([]);
  });

  it('without the desktop host nothing is started', async () => {
    let demarre = false;
    const b = banc({ hote: false, commandes: { demarrer: async () => ((demarre = true), ETAT_ACTIF) } });
    await b.console.basculer();
    expect(demarre).toBe(false);
    expect(b.messages).toEqual([[MESSAGES_CONSOLE.navigateur, 'info']]);
  });

  it('revoking a device journals it, drops it from the list and tells', async () => {
    const b = banc({ commandes: { demarrer: async () => ({ ...ETAT_ACTIF, sessions: [session] }) } });
    await b.console.basculer();
    await b.console.revoquer(lireEtatServeur({ ...ETAT_ACTIF, sessions: [session] }).sessions[0]!);
    expect(b.console.etat().serveur.sessions).toEqual([]);
    expect(b.messages.at(-1)).toEqual(['Appareil « awa (Tecno Spark) » déconnecté et révoqué immédiatement.', 'succes']);
    expect(valeurDe(await lireJournal()).map((e) => [e.action, e.cible, e.details]).at(-1)).toEqual([
      'REVOCATION_APPAREIL_WIFI',
      'awa (Tecno Spark)',
      'abcdef0123',
    ]);
  });

  it('a failing revocation changes nothing', async () => {
    const b = banc({
      commandes: { demarrer: async () => ({ ...ETAT_ACTIF, sessions: [session] }), revoquer: () => Promise.reject(new Error('non')) },
    });
    await b.console.basculer();
    const messages = b.messages.length;
    await b.console.revoquer(b.console.etat().serveur.sessions[0]!);
    expect(b.console.etat().serveur.sessions).toHaveLength(1);
    expect(b.messages).toHaveLength(messages);
    expect((await journal()).map(([a]) => a)).toEqual(['DEMARRAGE_WIFI_LOCAL']);
  });
});

describe('status and device labels', () => {
  it.each([
    [{ identifiant: 'awa', device_label: 'Tecno Spark' }, 'awa (Tecno Spark)'],
    [{ identifiant: '', device_label: 'Appareil collaborateur' }, ' (Appareil collaborateur)'],
  ])('libelleAppareil %o', (s, attendu) => expect(libelleAppareil(s)).toBe(attendu));

  it.each([
    ['not JSON', '{', ETAT_SERVEUR_INITIAL],
    ['null', null, ETAT_SERVEUR_INITIAL],
    ['JSON text', JSON.stringify(ETAT_ACTIF), { ...ETAT_ACTIF, sessions: [] }],
    [
      'sessions with missing fields',
      { actif: true, url_base: URL, sessions: [{ token: 't' }, 'x'] },
      { ...ETAT_SERVEUR_INITIAL, actif: true, url_base: URL, sessions: [{ token: 't', identifiant: '', nom_complet: '', role: '', device_label: '', derniere_activite_ms: 0 }] },
    ],
  ])('lireEtatServeur: %s', (_cas, brut, attendu) => expect(lireEtatServeur(brut)).toEqual(attendu));
});
