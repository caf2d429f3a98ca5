import { afterEach, describe, expect, it, vi } from 'vitest';
import { trouverModule } from '../../catalogue';
import type { Fiche } from '../../store';
import type { ChangementStocke } from '../../team/tirage';
import { etatListeInitial, etatsListeDe } from './etat-liste';
import { decisionRevision, etatEspaceInitial, lignesAvance, transitionEspace, type ActionEspace, type EtatEspace } from './etatEspace';
import type { ChargementFiches, PremiereTranche } from './lecture';
import { StoreEspace, type LecturesEspace } from './storeEspace';
import { DELAI_ANNULATION_MS } from './suppression';
import { IndexRecherche, TextesRecherche } from './tri';

const module = trouverModule('module1')!;
const fiche = (id: string, modifie = '2026-01-01T00:00:00Z', version = 1): Fiche => ({
  id,
  op_uuid: id,
  version_enregistrement: version,
  cree_le: modifie,
  modifie_le: modifie,
  est_exemple: false,
  est_formation: false,
});
const A = fiche('a', '2026-01-03T00:00:00Z');
const B = fiche('b', '2026-01-02T00:00:00Z');

const suite = (etat: EtatEspace, ...actions: ActionEspace[]): EtatEspace => actions.reduce(transitionEspace, etat);
const ouvert = (): EtatEspace => suite(etatEspaceInitial(etatListeInitial(module)), { type: 'ouvrir', critere: etatListeInitial(module) });
const lu = (ouverture: number, fiches: Fiche[], pendant: ChangementStocke[] = []): ActionEspace => ({
  type: 'chargement-lu',
  ouverture,
  lu: { ok: true, fiches },
  textes: new TextesRecherche(),
  pendant,
  table: module.table,
  formation: false,
});
const upsert = (f: Fiche): ChangementStocke => ({ type: 'upsert', table: module.table, fiche: f }) as ChangementStocke;

describe('list load', () => {
  it('shows the rows read ahead while their criteria hold, until the whole load lands', () => {
    const e = ouvert();
    const tranche: PremiereTranche = { critere: e.critere, lignes: [A], complete: false };
    const avecTranche = suite(e, { type: 'tranche-lue', ouverture: e.ouverture, tranche });
    expect(lignesAvance(avecTranche)).toEqual([A]);
    expect(lignesAvance(suite(avecTranche, { type: 'critere', critere: { ...e.critere, recherche: 'x' }, effacerCompteRendu: true }))).toBeNull();
    expect(lignesAvance(suite(avecTranche, lu(e.ouverture, [A, B])))).toBeNull();
  });

  it('drops reads that land after the next opening', () => {
    const premiere = ouvert();
    const seconde = suite(premiere, { type: 'ouvrir', critere: premiere.critere });
    const tard = suite(seconde, lu(premiere.ouverture, [A]), { type: 'tranche-lue', ouverture: premiere.ouverture, tranche: null });
    expect(tard).toBe(seconde);
  });

  it('a failed read is an error with an empty list, never an empty module', () => {
    const e = ouvert();
    const echec = suite(e, { type: 'chargement-lu', ouverture: e.ouverture, lu: { ok: false, message: 'Lecture impossible' }, textes: new TextesRecherche(), pendant: [], table: module.table, formation: false });
    expect(echec.erreurLecture).toBe('Lecture impossible');
    expect(echec.chargees?.fiches).toEqual([]);
    expect(suite(echec, lu(e.ouverture, [A])).erreurLecture).toBeNull();
  });

  it('lays the changes stored during a load over what it read', () => {
    const e = ouvert();
    const plusRecente = fiche('a', '2026-01-04T00:00:00Z', 2);
    expect(suite(e, lu(e.ouverture, [A, B], [upsert(plusRecente)])).chargees?.fiches).toEqual([plusRecente, B]);
  });

  it('an opening starts from the list state as left, with no selection, message or rows', () => {
    const e = suite(ouvert(), lu(1, [A]), { type: 'basculer-selection', id: 'a' }, { type: 'message', texte: 'x' });
    const kept = { ...e.critere, recherche: 'awa', defilement: 120 };
    const rouvert = suite(e, { type: 'ouvrir', critere: kept });
    expect(rouvert).toMatchObject({ critere: kept, chargees: null, tranche: null, message: null, erreurLecture: null });
    expect(rouvert.selection.size).toBe(0);
  });
});

describe('changes pulled from the phones', () => {
  it.each([
    ['the revision already seen', 3, 3, [], false, 'rien'],
    ['on a phone (its snapshot reloads elsewhere)', 3, 4, [], true, 'rien'],
    ['the next revision with its changes', 3, 4, [], false, 'appliquer'],
    ['the next revision without its changes', 3, 4, null, false, 'recharger'],
    ['a revision missed in between', 3, 5, [], false, 'recharger'],
  ] as const)('%s', (_cas, vue, numero, changements, externe, attendu) => {
    expect(decisionRevision(vue, numero, changements, externe).type).toBe(attendu);
  });

  it('takes them in place in a loaded list; before the load lands there is nothing to change', () => {
    const e = ouvert();
    const nouvelle = fiche('c', '2026-01-05T00:00:00Z');
    const action: ActionEspace = { type: 'changements-recus', changements: [upsert(nouvelle)], table: module.table, formation: false };
    expect(suite(e, action)).toBe(e);
    expect(suite(e, lu(e.ouverture, [A, B]), action).chargees?.fiches.map((f) => f.id)).toEqual(['c', 'a', 'b']);
  });
});

describe('search, filter, sort, selection, message', () => {
  it('a search clears a report but not an offer to undo; a sort clears nothing', () => {
    const critere = { ...etatListeInitial(module), recherche: 'x' };
    const rapport = suite(ouvert(), { type: 'message', texte: 'Enregistré' });
    expect(suite(rapport, { type: 'critere', critere, effacerCompteRendu: true }).message).toBeNull();
    expect(suite(rapport, { type: 'critere', critere, effacerCompteRendu: false }).message?.texte).toBe('Enregistré');
    const offre = suite(ouvert(), { type: 'message-annulable', texte: '1 supprimée', annulation: [A], apresDelai: 'Supprimée.' });
    expect(suite(offre, { type: 'critere', critere, effacerCompteRendu: true }).message?.annulation).toEqual([A]);
  });

  it('selects one, all listed, none; deleted records leave the selection', () => {
    let e = suite(ouvert(), { type: 'basculer-selection', id: 'a' });
    expect([...e.selection]).toEqual(['a']);
    e = suite(e, { type: 'basculer-tout', listees: [A, B] });
    expect([...e.selection]).toEqual(['a', 'b']);
    expect(suite(e, { type: 'retirer-selection', ids: ['a'] }).selection).toEqual(new Set(['b']));
    expect(suite(e, { type: 'basculer-tout', listees: [A, B] }).selection.size).toBe(0);
    expect(suite(e, { type: 'retirer-selection', ids: ['z'] })).toBe(e);
  });
});

describe('the workspace store', () => {
  afterEach(() => vi.useRealTimers());

  const lectures = (charger: () => Promise<ChargementFiches>, tranche: PremiereTranche | null = null): LecturesEspace & { ordre: string[] } => {
    const ordre: string[] = [];
    return {
      ordre,
      chargerPremiereTranche: async () => {
        ordre.push('tranche');
        return tranche;
      },
      apresAffichage: async () => {
        ordre.push('affichage');
      },
      chargerFiches: async () => {
        ordre.push('chargement');
        return charger();
      },
    };
  };
  const contexte = () => ({ module, formation: false, tablesExternes: undefined, etatsListe: etatsListeDe(() => new Map()) });

  it('reads the first rows, lets them show, then loads the whole list', async () => {
    const l = lectures(async () => ({ ok: true, fiches: [A, B] }), { critere: etatListeInitial(module), lignes: [A], complete: false });
    const store = new StoreEspace(contexte(), l, undefined);
    await store.ouvrir();
    expect(l.ordre).toEqual(['tranche', 'affichage', 'chargement']);
    expect(store.lire().chargees?.fiches).toEqual([A, B]);
  });

  it('a change pulled while a load reads is laid over that load', async () => {
    let finir: (r: ChargementFiches) => void = () => undefined;
    const store = new StoreEspace(contexte(), lectures(() => new Promise((ok) => (finir = ok))), { numero: 1, changements: null });
    const ouverture = store.ouvrir();
    await vi.waitFor(() => expect(finir).not.toBe(undefined));
    await Promise.resolve();
    const nouvelle = fiche('c', '2026-01-05T00:00:00Z');
    store.recevoirRevision({ numero: 2, changements: [upsert(nouvelle)] });
    finir({ ok: true, fiches: [A, B] });
    await ouverture;
    expect(store.lire().chargees?.fiches.map((f) => f.id)).toEqual(['c', 'a', 'b']);
  });

  it('moves its sorted list by the records changed in place; a new sort orders it again', async () => {
    const store = new StoreEspace(contexte(), lectures(async () => ({ ok: true, fiches: [A, B] })), undefined);
    await store.ouvrir();
    const chargee = store.listeTriee();
    expect(store.listeTriee()).toBe(chargee);
    const enPlace = vi.spyOn(IndexRecherche.prototype, 'avecChangements');
    store.recevoirRevision({ numero: 1, changements: [upsert({ ...fiche('c', '2026-01-05T00:00:00Z'), nom_membre: 'Awa' }), { type: 'delete', table: module.table, id: 'a' }] });
    expect(store.listeTriee()?.triees.map((f) => f.id)).toEqual(['c', 'b']);
    expect(enPlace).toHaveBeenCalledTimes(1);
    store.changerCritere({ triColonne: 'nom_membre', triSens: 'asc' });
    expect(store.listeTriee()?.triees.map((f) => f.id)).toEqual(['b', 'c']);
    expect(enPlace).toHaveBeenCalledTimes(1);
  });

  it('the undo offer turns into the plain report after its delay, unless replaced', () => {
    vi.useFakeTimers();
    const store = new StoreEspace(contexte(), lectures(async () => ({ ok: true, fiches: [] })), undefined);
    store.demarrer();
    store.envoyer({ type: 'message-annulable', texte: '1 fiche supprimée. Annuler ?', annulation: [A], apresDelai: '1 fiche supprimée.' });
    vi.advanceTimersByTime(DELAI_ANNULATION_MS - 1);
    expect(store.lire().message?.annulation).toEqual([A]);
    vi.advanceTimersByTime(1);
    expect(store.lire().message).toEqual({ texte: '1 fiche supprimée.', n: 1 });
    store.envoyer({ type: 'message-annulable', texte: 'b', annulation: [B], apresDelai: 'b.' });
    store.afficher('autre');
    vi.advanceTimersByTime(DELAI_ANNULATION_MS);
    expect(store.lire().message?.texte).toBe('autre');
    expect(vi.getTimerCount()).toBe(0);
  });
});
