import { afterEach, describe, expect, it, vi } from 'vitest';
import { ecrituresCollaborateur, type EcrituresModule } from '../screens/espace/ecritures';
import { ajouterALaFile, lireFileAttente } from './file-attente';
import type { OperationEquipe } from './operation';
import { ClientHttpEquipe } from './protocole';
import { CLE_JETON_COLLABORATEUR, MESSAGES_COLLABORATEUR, PERIODE_SONDAGE_MS, SessionCollaborateur } from './session-collaborateur';
import { ServeurFactice, StockageMemoire } from './outils-test';

const queued = (op: string, id: string, extra: Record<string, unknown> = {}): OperationEquipe => ({
  op_uuid: op,
  type: 'upsert',
  table: 'module1',
  record: { id, op_uuid: op, ...extra },
  cree_le: '2026-12-13T10:00:00.000Z',
});

/** A phone signed in with a token kept by its tab, against the fake server. */
async function telephone(preparer: (serveur: ServeurFactice, local: StockageMemoire) => void = () => {}) {
  const serveur = new ServeurFactice();
  const local = new StockageMemoire();
  const session = new StockageMemoire();
  session.setItem(CLE_JETON_COLLABORATEUR, 'jeton');
  preparer(serveur, local);
  const client = new SessionCollaborateur({
    http: new ClientHttpEquipe(serveur.interroger),
    tablesModules: ['module1', 'module2'],
    stockageLocal: local,
    stockageSession: session,
    deviceLabel: 'Navigateur collaborateur',
  });
  await client.demarrer();
  const file = () => lireFileAttente(local).map((o) => o.op_uuid);
  return { serveur, local, session, client, file };
}

const attendreQue = (condition: () => boolean) => vi.waitFor(() => expect(condition()).toBe(true));

afterEach(() => {
  vi.useRealTimers();
});

describe('flushing the offline queue', () => {
  it('stops at the first operation that cannot reach the host and keeps it with the ones after it', async () => {
    const t = await telephone((_s, local) => ['q1', 'q2', 'q3'].forEach((op, i) => ajouterALaFile(local, queued(op, `f${i}`))));
    t.serveur.surMutation = (op) => {
      if (op.op_uuid === 'q2') t.serveur.joignable = false;
    };
    await t.client.viderFileAttente();
    expect(t.serveur.recues.map((m) => m.op_uuid)).toEqual(['q1']);
    expect(t.file()).toEqual(['q2', 'q3']);
    expect(t.client.lireEtat()).toMatchObject({ enLigne: false, enAttente: 2 });

    t.serveur.surMutation = null;
    t.serveur.joignable = true;
    await t.client.synchroniser();
    expect(t.serveur.recues.map((m) => m.op_uuid)).toEqual(['q1', 'q2', 'q3']);
    expect(t.file()).toEqual([]);
    expect(t.client.lireEtat()).toMatchObject({ enLigne: true, enAttente: 0 });
    expect(t.client.lireEtat().tables?.module1.map((f) => f.id)).toEqual(['f0', 'f1', 'f2']);
  });

  it('an operation made during a flush is sent after it, and nothing is sent twice', async () => {
    const t = await telephone((_s, local) => ['q1', 'q2'].forEach((op, i) => ajouterALaFile(local, queued(op, `f${i}`))));
    const lever = t.serveur.bloquer();
    const vidage = t.client.viderFileAttente();
    await attendreQue(() => t.serveur.recues.length === 0 && t.file().length === 2);
    // A save and two poll ticks while the first queued operation is still on the wire.
    const sauvegarde = t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f0', op_uuid: 'n1', nom: 'modifié' }, base_version: 1 });
    t.client.sonder();
    t.client.sonder();
    lever();
    await vidage;
    expect(await sauvegarde).toMatchObject({ ok: true, record: { id: 'f0', version_enregistrement: 2 } });
    expect(t.serveur.recues.map((m) => m.op_uuid)).toEqual(['q1', 'q2', 'n1']);
    expect(t.file()).toEqual([]);
  });

  it('an operation made while a flush goes offline is queued behind the rest, not sent ahead of it', async () => {
    const t = await telephone((_s, local) => ['q1', 'q2'].forEach((op, i) => ajouterALaFile(local, queued(op, `f${i}`))));
    t.serveur.joignable = false;
    const vidage = t.client.viderFileAttente();
    const sauvegarde = t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f9', op_uuid: 'n1' } });
    await vidage;
    expect(await sauvegarde).toMatchObject({ ok: true, horsLigne: true, message: MESSAGES_COLLABORATEUR.horsLigne });
    expect(t.file()).toEqual(['q1', 'q2', 'n1']);
    expect(t.client.lireEtat().tables?.module1[0]).toMatchObject({ id: 'f9' });
  });

  it('a save made while changes wait in the queue sends them first, in order', async () => {
    const t = await telephone((_s, local) => ajouterALaFile(local, queued('q1', 'f1', { nom_membre: 'Hors ligne' })));
    const r = await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f1', op_uuid: 'n1', nom_membre: 'Corrigé' }, base_version: 1 });
    expect(r).toMatchObject({ ok: true, record: { nom_membre: 'Corrigé', version_enregistrement: 2 } });
    expect(t.serveur.recues.map((m) => m.op_uuid)).toEqual(['q1', 'n1']);
    expect(t.file()).toEqual([]);
  });

  it('a refused operation leaves the queue and the user is told which record and why; a conflict opens the window', async () => {
    const t = await telephone((serveur, local) => {
      serveur.tables.module1 = [{ id: 'f2', nom_membre: 'Serveur', version_enregistrement: 4 }];
      ajouterALaFile(local, queued('q1', 'f1', { nom_membre: 'Refusée' }));
      ajouterALaFile(local, queued('q2', 'f2', { nom_membre: 'Locale', version_enregistrement: 3 }));
      ajouterALaFile(local, { ...queued('q2', 'f2', { nom_membre: 'Locale' }), base_version: 2 });
      ajouterALaFile(local, queued('q3', 'f3'));
      serveur.refus.set('q1', { statut: 403, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' });
    });
    await t.client.viderFileAttente();
    expect(t.file()).toEqual([]);
    const etat = t.client.lireEtat();
    expect(etat.refus).toEqual([
      { table: 'module1', id: 'f1', record: expect.objectContaining({ nom_membre: 'Refusée' }), message: 'Rôle Lecteur : accès strictement en lecture seule.' },
    ]);
    expect(etat.conflits).toEqual([
      { id: 'f2', table: 'module1', local: expect.objectContaining({ nom_membre: 'Locale' }), distant: expect.objectContaining({ nom_membre: 'Serveur' }), source: 'wifi' },
    ]);
    expect(etat.tables?.module1.map((f) => f.id)).toEqual(['f2', 'f3']);
  });
});

describe('several offline changes of one record', () => {
  type Geste = { creer: string } | { modifier: string } | 'supprimer';
  const ID = 'f1';

  /** What the workspace does on this phone: each change starts from the record as the phone shows it. */
  /** Whether the workspace took the change (sent or queued). */
  async function faire(t: Awaited<ReturnType<typeof telephone>>, ecritures: EcrituresModule, geste: Geste): Promise<boolean> {
    if (geste === 'supprimer') return (await ecritures.supprimer([ID])).ok;
    if ('creer' in geste) return (await ecritures.enregistrer({ id: ID, nom_membre: geste.creer })).statut === 'acceptee';
    const vue = t.client.lireEtat().tables!.module1.find((f) => f.id === ID)!;
    return (await ecritures.enregistrer({ ...vue, nom_membre: geste.modifier }, vue.version_enregistrement as number)).statut === 'acceptee';
  }

  // The owner's edit lands on the server while the phone is offline; a creation reached the server
  // once already (its answer was lost), so the owner could edit it.
  it.each<[string, Geste[], boolean, [string, number] | null, [string, string][], number]>([
    ['edit/edit', [{ modifier: 'Première' }, { modifier: 'Seconde' }], false, ['Seconde', 3], [], 0],
    ['edit/edit, owner in between', [{ modifier: 'Première' }, { modifier: 'Seconde' }], true, ['Propriétaire', 2], [['Seconde', 'Propriétaire']], 0],
    ['create/edit', [{ creer: 'Créée' }, { modifier: 'Première' }, { modifier: 'Seconde' }], false, ['Seconde', 3], [], 0],
    ['create/edit, owner in between', [{ creer: 'Créée' }, { modifier: 'Première' }, { modifier: 'Seconde' }], true, ['Propriétaire', 2], [['Seconde', 'Propriétaire']], 0],
    ['edit/delete', [{ modifier: 'Première' }, 'supprimer'], false, null, [], 0],
    ['edit/delete, owner in between', [{ modifier: 'Première' }, 'supprimer'], true, ['Propriétaire', 2], [['Première', 'Propriétaire']], 1],
  ])('%s', async (_cas, gestes, proprietaire, attendu, conflits, refus) => {
    const creation = 'creer' in (gestes[0] as object);
    const t = await telephone((serveur) => {
      if (!creation) serveur.tables.module1 = [{ id: ID, nom_membre: 'Départ', version_enregistrement: 1 }];
    });
    const ecritures = ecrituresCollaborateur('module1', t.client.envoyerOperation);
    if (creation) {
      t.serveur.surMutation = (op) => void t.serveur.reponsesPerdues.add(op.op_uuid);
      await faire(t, ecritures, gestes[0]!);
      t.serveur.surMutation = null;
    }
    t.serveur.joignable = false;
    for (const geste of gestes.slice(creation ? 1 : 0)) expect(await faire(t, ecritures, geste)).toBe(true);
    expect(t.file()).toHaveLength(gestes.length);
    if (proprietaire) {
      const fiche = t.serveur.tables.module1!.find((f) => f.id === ID)!;
      Object.assign(fiche, { nom_membre: 'Propriétaire', version_enregistrement: 2 });
    }

    t.serveur.joignable = true;
    await t.client.synchroniser();
    const stockee = t.serveur.tables.module1!.find((f) => f.id === ID);
    expect(stockee ? [stockee.nom_membre, stockee.version_enregistrement] : null).toEqual(attendu);
    const etat = t.client.lireEtat();
    expect(etat.conflits.map((c) => [c.local.nom_membre, c.distant.nom_membre])).toEqual(conflits);
    expect(etat.refus).toHaveLength(refus);
    expect(t.file()).toEqual([]);
  });

  it('a change accepted before the main device went out of reach moves the base of those still queued, across a reload', async () => {
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: ID, nom_membre: 'Départ', version_enregistrement: 1 }];
    });
    const ecritures = ecrituresCollaborateur('module1', t.client.envoyerOperation);
    t.serveur.joignable = false;
    await faire(t, ecritures, { modifier: 'Première' });
    await faire(t, ecritures, { modifier: 'Seconde' });
    t.serveur.joignable = true;
    t.serveur.surMutation = (op) => {
      if (op.base_version !== undefined && t.serveur.recues.length === 1) t.serveur.joignable = false;
    };
    await t.client.synchroniser();
    expect(lireFileAttente(t.local).map((o) => o.base_version)).toEqual([2]);

    t.serveur.surMutation = null;
    t.serveur.joignable = true;
    const apres = await telephone((serveur, local) => {
      serveur.tables = t.serveur.tables;
      for (const o of lireFileAttente(t.local)) ajouterALaFile(local, o);
    });
    await apres.client.synchroniser();
    expect(apres.serveur.tables.module1!.map((f) => [f.nom_membre, f.version_enregistrement])).toEqual([['Seconde', 3]]);
    expect(apres.client.lireEtat().conflits).toEqual([]);
  });

  it('records created offline stay shown after the flush when the snapshot read that follows fails', async () => {
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: 'f0', version_enregistrement: 1 }];
    });
    t.serveur.joignable = false;
    await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f1', op_uuid: 'n1', nom_membre: 'Hors ligne' } });
    await t.client.envoyerOperation({ type: 'delete', table: 'module1', id: 'f0' });
    t.serveur.joignable = true;
    t.serveur.snapshotsEnPanne = true;
    await t.client.synchroniser();
    expect(t.file()).toEqual([]);
    expect(t.client.lireEtat().tables?.module1).toEqual([expect.objectContaining({ id: 'f1', nom_membre: 'Hors ligne', version_enregistrement: 1 })]);
  });
});

describe('saving from the workspace', () => {
  it('offline: queued, counted, shown first; the next poll sends it and the counter goes', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: 'f1', version_enregistrement: 1 }];
    });
    t.client.demarrerSondage();
    t.serveur.joignable = false;
    const r = await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f2', op_uuid: 'n1' } });
    expect(r).toMatchObject({ ok: true, horsLigne: true, record: { id: 'f2' } });
    expect(t.client.lireEtat()).toMatchObject({ enLigne: false, enAttente: 1 });
    expect(t.client.lireEtat().tables?.module1.map((f) => f.id)).toEqual(['f2', 'f1']);

    t.serveur.joignable = true;
    vi.advanceTimersByTime(PERIODE_SONDAGE_MS);
    await attendreQue(() => t.client.lireEtat().enAttente === 0);
    expect(t.serveur.recues.map((m) => m.op_uuid)).toEqual(['n1']);
    expect(t.client.lireEtat()).toMatchObject({ enLigne: true });
  });

  it('a 503 (the owner could not save it) keeps the change queued under its op_uuid, sent again by the next poll', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const t = await telephone((serveur) => serveur.refus.set('n1', { statut: 503, erreur: 'disque' }));
    t.client.demarrerSondage();
    const r = await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f1', op_uuid: 'n1' } });
    expect(r).toMatchObject({ ok: true, horsLigne: true, record: { id: 'f1' } });
    expect(t.file()).toEqual(['n1']);

    t.serveur.refus.delete('n1');
    vi.advanceTimersByTime(PERIODE_SONDAGE_MS);
    await attendreQue(() => t.client.lireEtat().enAttente === 0);
    expect(t.serveur.recues.map((m) => m.op_uuid)).toEqual(['n1', 'n1']);
    expect(t.serveur.tables.module1.map((f) => f.id)).toEqual(['f1']);
  });

  it.each([
    ['403', { statut: 403, erreur: '' }, 'Action refusée pour votre rôle.'],
    ['400 with its message', { statut: 400, erreur: 'Paramètres de mutation incomplets (table/op_uuid).' }, 'Paramètres de mutation incomplets (table/op_uuid).'],
  ])('refused (%s): not saved, with the server message or the default', async (_cas, refus, message) => {
    const t = await telephone((serveur) => serveur.refus.set('n1', refus));
    const r = await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f1', op_uuid: 'n1' } });
    expect(r).toEqual({ ok: false, message });
    expect(t.file()).toEqual([]);
  });

  it('a 409 adds a Wi-Fi conflict; keeping the local version sends it with force over the server version', async () => {
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: 'f1', nom_membre: 'Maître', version_enregistrement: 3 }];
    });
    const r = await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f1', op_uuid: 'n1', nom_membre: 'Téléphone' }, base_version: 2 });
    expect(r).toEqual({ ok: false, conflit: true, message: MESSAGES_COLLABORATEUR.conflit });
    const [conflit] = t.client.prendreConflits();
    expect(conflit).toMatchObject({ id: 'f1', source: 'wifi', distant: { nom_membre: 'Maître', version_enregistrement: 3 } });
    expect(t.client.lireEtat().conflits).toEqual([]);
    ajouterALaFile(t.local, queued('plus-tard', 'f1', { nom_membre: 'Encore' }));
    expect(await t.client.resoudreConflit(conflit!, 'local')).toEqual({ ok: true, message: '' });
    expect(t.serveur.recues.at(-1)).toMatchObject({ id: 'f1', force: true, base_version: 3 });
    expect(t.file()).toEqual([]);
    expect(t.client.lireEtat().tables?.module1[0]).toMatchObject({ nom_membre: 'Téléphone', version_enregistrement: 4 });
  });

  it('a save leaves at once while a poll downloads, and the older snapshot never hides the saved record', async () => {
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: 'f1', version_enregistrement: 1 }];
    });
    t.serveur.revision++;
    const lever = t.serveur.bloquerSnapshots();
    const sondage = t.client.rafraichirEquipe();
    await attendreQue(() => t.serveur.snapshots.length === 2);
    const r = await t.client.envoyerOperation({ type: 'upsert', table: 'module1', record: { id: 'f2', op_uuid: 'n1' } });
    expect(r).toMatchObject({ ok: true, record: { id: 'f2', version_enregistrement: 1 } });
    const vues: string[][] = [];
    t.client.abonner(() => vues.push((t.client.lireEtat().tables?.module1 ?? []).map((f) => f.id).sort()));
    lever();
    await sondage;
    expect(vues.length).toBeGreaterThan(0);
    expect(vues.filter((ids) => !ids.includes('f2'))).toEqual([]);
    expect(vues.at(-1)).toEqual(['f1', 'f2']);
  });

  it('without a session nothing is sent', async () => {
    const t = await telephone();
    t.session.removeItem(CLE_JETON_COLLABORATEUR);
    expect(await t.client.envoyerOperation({ type: 'delete', table: 'module1', id: 'f1' })).toEqual({ ok: false, message: 'Session Wi-Fi non active.' });
    expect(t.serveur.recues).toEqual([]);
  });
});

describe('session', () => {
  it('a revoked session ends at the next request with the server message; the queue stays', async () => {
    const t = await telephone((_s, local) => ajouterALaFile(local, queued('q1', 'f1')));
    expect(t.client.lireEtat().compte?.identifiant).toBe('awa');
    t.serveur.revoque = 'Session révoquée par le Propriétaire.';
    await t.client.synchroniser();
    expect(t.client.lireEtat()).toMatchObject({ compte: null, tables: null, messageAcces: 'Session révoquée par le Propriétaire.' });
    expect(t.session.getItem(CLE_JETON_COLLABORATEUR)).toBeNull();
    expect(t.file()).toEqual(['q1']);
  });

  it('a stored token the server refuses is dropped at start-up with its message', async () => {
    const t = await telephone((serveur) => {
      serveur.revoque = 'Session inconnue ou expirée.';
    });
    expect(t.client.lireEtat()).toMatchObject({ compte: null, messageAcces: 'Session inconnue ou expirée.' });
    expect(t.session.getItem(CLE_JETON_COLLABORATEUR)).toBeNull();
  });

  it('sign-out and idle expiry forget the token and say why', async () => {
    const t = await telephone();
    await t.client.expirer('inactivite');
    expect(t.client.lireEtat()).toMatchObject({ compte: null, messageAcces: "Session Wi-Fi expirée après 5 minutes d'inactivité." });
    expect(t.session.getItem(CLE_JETON_COLLABORATEUR)).toBeNull();
  });

  it('an unchanged snapshot answers 304 to the last validator; a server without validators is read in full', async () => {
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: 'f1' }];
    });
    await t.client.rafraichirEquipe();
    await t.client.rafraichirEquipe();
    expect(t.serveur.snapshots).toEqual([
      { ifNoneMatch: null, statut: 200 },
      { ifNoneMatch: '"r1"', statut: 304 },
      { ifNoneMatch: '"r1"', statut: 304 },
    ]);
    expect(t.client.lireEtat().tables?.module1.map((f) => f.id)).toEqual(['f1']);

    const sans = await telephone((serveur) => {
      serveur.avecEtag = false;
    });
    await sans.client.rafraichirEquipe();
    expect(sans.serveur.snapshots.map((s) => [s.ifNoneMatch, s.statut])).toEqual([[null, 200], [null, 200]]);
  });

  it('a network failure of a snapshot read only clears the online flag', async () => {
    const t = await telephone((serveur) => {
      serveur.tables.module1 = [{ id: 'f1' }];
    });
    t.serveur.joignable = false;
    await t.client.rafraichirEquipe();
    expect(t.client.lireEtat()).toMatchObject({ enLigne: false, compte: { identifiant: 'awa' } });
    expect(t.client.lireEtat().tables?.module1).toHaveLength(1);
  });
});
