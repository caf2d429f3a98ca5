import { describe, expect, it } from 'vitest';
import { REFUS } from '../../access/droits';
import { trouverModule, valeursInitiales } from '../../catalogue';
import type { Fiche } from '../../store';
import type { ChangementStocke } from '../../team/tirage';
import type { RevisionDonnees } from './changements';
import { MESSAGE_CSV_ILLISIBLE, MESSAGE_CSV_VIDE } from './csv';
import type { EcrituresModule } from './ecritures';
import { etatsListeDe } from './etat-liste';
import { fermetureRetour, SAISIE_INITIALE, transitionSaisie, verifierEnregistrement, type ActionSaisie, type EtatSaisie } from './etatSaisie';
import { MESSAGE_CREE, MESSAGE_NON_APPLIQUE } from './messages';
import { StoreEspace, type Brouillons, type LecturesEspace } from './storeEspace';

const module1 = trouverModule('module1')!;

const fiche = (id: string, valeurs: Record<string, unknown> = {}): Fiche =>
  ({
    id,
    op_uuid: `op-${id}`,
    version_enregistrement: 1,
    cree_le: '2026-11-28T09:00:00.000Z',
    modifie_le: '2026-11-28T09:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    nom_membre: `Membre ${id}`,
    ...valeurs,
  }) as Fiche;

/** A contribution the form accepts as it is: paid in full, so its status holds. */
const COMPLETE = { nom_membre: 'Awa Moukoko', numero_tour: 'S1', quantite: 2, prix_unitaire: 5000, montant_verse: 10000, statut: 'Payée à temps' };

function brouillonsEnMemoire(): Brouillons & { cles(): string[] } {
  const memoire = new Map<string, Record<string, unknown>>();
  const cle = (m: string, f: boolean) => `${m}-${f}`;
  return {
    cles: () => [...memoire.keys()],
    lire: (m, f) => memoire.get(cle(m, f)) ?? null,
    ecrire: (m, f, valeurs) => void memoire.set(cle(m, f), { ...valeurs }),
    effacer: (m, f) => void memoire.delete(cle(m, f)),
  };
}

/** The records of module1 as a store would hold them; `refuser` says which writes the write path refuses. */
function table(refuser: (f: Readonly<Record<string, unknown>>) => 'refusee' | 'conflit' | null = () => null) {
  const fiches: Fiche[] = [];
  let n = 0;
  const ecritures: EcrituresModule & { ecrites: Record<string, unknown>[] } = {
    ecrites: [],
    async enregistrer(f) {
      const refus = refuser(f);
      if (refus) return { statut: refus, message: refus === 'conflit' ? 'Modifiée ailleurs entre-temps.' : '' };
      const stockee = { ...fiche(String(f.id ?? `n${++n}`)), ...f } as Fiche;
      ecritures.ecrites.push({ ...f });
      const i = fiches.findIndex((x) => x.id === stockee.id);
      if (i >= 0) fiches[i] = stockee;
      else fiches.unshift(stockee);
      return { statut: 'acceptee', fiche: stockee };
    },
    async supprimer(ids) {
      return { ok: true, supprimes: ids.length };
    },
  };
  return { fiches, ecritures };
}

interface Banc {
  readonly store: StoreEspace;
  readonly fiches: Fiche[];
  readonly ecritures: EcrituresModule & { ecrites: Record<string, unknown>[] };
  readonly brouillons: ReturnType<typeof brouillonsEnMemoire>;
  readonly modifications: { n: number };
  /** The page opened again: a new store over the same storage. */
  rouvrir(): Promise<StoreEspace>;
}

async function banc(
  o: { peutEcrire?: boolean; refuser?: Parameters<typeof table>[0]; brouillons?: ReturnType<typeof brouillonsEnMemoire> } = {},
): Promise<Banc> {
  const { fiches, ecritures } = table(o.refuser);
  const brouillons = o.brouillons ?? brouillonsEnMemoire();
  const modifications = { n: 0 };
  const lectures: LecturesEspace = {
    chargerFiches: async (m) => ({ ok: true, fiches: m.id === module1.id ? [...fiches] : [] }),
    chargerPremiereTranche: async () => null,
    apresAffichage: async () => undefined,
  };
  const peutEcrire = o.peutEcrire ?? true;
  const nouveau = async (): Promise<StoreEspace> => {
    const store = new StoreEspace(
      {
        module: module1,
        formation: false,
        tablesExternes: undefined,
        etatsListe: etatsListeDe(() => new Map()),
        saisie: {
          droits: { peutEcrire, peutSupprimer: peutEcrire },
          devise: 'FCFA',
          structure: { nomOrganisme: 'Tontine du marché', paysCode: 'CG' },
          ecritures,
          services: {
            enregistrerFichier: async (nom) => ({ ok: true, message: `Fichier enregistré : ${nom}` }),
            ouvrirWhatsApp: async () => ({ ok: true, message: '' }),
          },
          brouillons,
          defilement: () => 0,
          donneesModifiees: () => void modifications.n++,
        },
      },
      lectures,
      { numero: 1, changements: null },
    );
    await store.ouvrir();
    return store;
  };
  return { store: await nouveau(), fiches, ecritures, brouillons, modifications, rouvrir: nouveau };
}

const saisie = (s: StoreEspace): EtatSaisie => s.lire().saisie;
const APERCU_FERME = { ouvert: false, fermer: () => undefined };

describe("a new record's draft", () => {
  const tapeUnBrouillon = (s: StoreEspace) => {
    s.ouvrirNouveau();
    s.changerChamp('nom_membre', 'Awa Moukoko');
    s.changerChamp('numero_tour', 'S7');
  };

  it.each<[string, (b: Banc) => Promise<StoreEspace>, boolean]>([
    [
      'kept through « Quitter sans enregistrer » from the guard',
      async (b) => {
        b.store.quitterVue();
        expect(saisie(b.store)).toMatchObject({ vue: 'formulaire', garde: true });
        b.store.revenirListe();
        return b.store;
      },
      true,
    ],
    [
      'kept through the back action, then « Quitter sans enregistrer »',
      async (b) => {
        expect(b.store.retour(APERCU_FERME)).toBe(true);
        expect(saisie(b.store).garde).toBe(true);
        b.store.revenirListe();
        return b.store;
      },
      true,
    ],
    ['kept through a reload of the page with the form open', (b) => b.rouvrir(), true],
    [
      'kept while another record is opened and changed in between',
      async (b) => {
        b.store.revenirListe();
        b.store.ouvrirEdition(b.fiches[0]);
        b.store.changerChamp('observations', 'Retard signalé');
        b.store.revenirListe();
        return b.store;
      },
      true,
    ],
    [
      'kept by a save the write path refuses',
      async (b) => {
        b.store.changerChamp('nom_membre', 'Refusée');
        for (const [cle, valeur] of Object.entries(COMPLETE)) if (!['nom_membre', 'numero_tour'].includes(cle)) b.store.changerChamp(cle, valeur);
        await b.store.enregistrer();
        expect(saisie(b.store).vue).toBe('formulaire');
        b.store.revenirListe();
        return b.store;
      },
      true,
    ],
    [
      'kept by a save stopped by field errors',
      async (b) => {
        await b.store.enregistrer();
        expect(saisie(b.store).formulaire?.erreurs.quantite).toBeDefined();
        b.store.revenirListe();
        return b.store;
      },
      true,
    ],
    [
      'dropped by a successful save',
      async (b) => {
        for (const [cle, valeur] of Object.entries(COMPLETE)) b.store.changerChamp(cle, valeur);
        await b.store.enregistrer();
        expect(saisie(b.store).vue).toBe('liste');
        return b.store;
      },
      false,
    ],
  ])('%s', async (_cas, sortir, garde) => {
    const b = await banc({ refuser: (f) => (f.nom_membre === 'Refusée' ? 'refusee' : null) });
    b.fiches.push(fiche('x', { observations: '' }));
    tapeUnBrouillon(b.store);
    const store = await sortir(b);
    store.ouvrirNouveau();
    const valeurs = saisie(store).formulaire!.valeurs;
    expect(valeurs.numero_tour).toBe(garde ? 'S7' : '');
    expect(b.brouillons.cles()).toEqual(garde ? ['module1-false'] : []);
    // The form opened from a draft starts clean: leaving it at once asks nothing.
    store.quitterVue();
    expect(saisie(store)).toMatchObject({ vue: 'liste', garde: false });
  });

  it('an edited record writes no draft; a draft is per mode', async () => {
    const b = await banc();
    b.fiches.push(fiche('x'));
    b.store.ouvrirEdition(b.fiches[0]);
    b.store.changerChamp('observations', 'Retard signalé');
    expect(b.brouillons.cles()).toEqual([]);
    b.brouillons.ecrire('module1', true, { numero_tour: 'Formation' });
    b.store.revenirListe();
    b.store.ouvrirNouveau();
    expect(saisie(b.store).formulaire?.valeurs.numero_tour).toBe('');
  });

  it('a draft that cannot be read opens the initial values', async () => {
    const b = await banc({ brouillons: { ...brouillonsEnMemoire(), lire: () => null } });
    b.store.ouvrirNouveau();
    expect(saisie(b.store).formulaire).toMatchObject({ id: null, modifie: false, valeurs: { nom_membre: '', numero_tour: '' } });
  });
});

describe('leaving, the guard and the back action', () => {
  const avec = (s: Partial<EtatSaisie>): EtatSaisie => ({ ...SAISIE_INITIALE, ...s });
  const formulaire = { valeurs: {}, id: null, versionBase: null, erreurs: {}, refus: 0, echeanceAuto: false, modifie: true };
  const incoherence = { coherent: false as const, statut: 'Payée à temps', propose: 'Paiement partiel', message: '' };

  it.each<[string, EtatSaisie, boolean, ReturnType<typeof fermetureRetour>]>([
    ['the status dialog over the guard', avec({ vue: 'formulaire', formulaire, garde: true, incoherence }), false, 'incoherence'],
    ['the guard over the form', avec({ vue: 'formulaire', formulaire, garde: true }), true, 'garde'],
    ['the folded tools over a preview', avec({ outilsOuverts: true }), true, 'outils'],
    ['the deletion dialog', avec({ suppression: { ids: ['a'], etiquette: 'x' } }), true, 'suppression'],
    ['a preview over a row sheet', avec({ feuille: fiche('a') }), true, 'apercu'],
    ['a row sheet', avec({ feuille: fiche('a') }), false, 'feuille'],
    ['the detail view', avec({ vue: 'fiche', courante: fiche('a') }), false, 'vue'],
    ['the bare list: the shell goes back', SAISIE_INITIALE, false, null],
  ])('back closes %s', (_cas, etat, apercu, attendu) => {
    expect(fermetureRetour(etat, apercu)).toBe(attendu);
  });

  it.each<[string, ActionSaisie[], Partial<EtatSaisie>]>([
    ['a clean form goes straight back', [{ type: 'formulaire-ouvert', formulaire: { ...formulaire, modifie: false } }, { type: 'quitter' }], { vue: 'liste', formulaire: null, garde: false }],
    ['a changed form asks first', [{ type: 'formulaire-ouvert', formulaire }, { type: 'quitter' }], { vue: 'formulaire', garde: true }],
    ['« Continuer la saisie » keeps the form', [{ type: 'formulaire-ouvert', formulaire }, { type: 'quitter' }, { type: 'garde-fermee' }], { vue: 'formulaire', garde: false, formulaire }],
    ['the detail view goes back at once', [{ type: 'fiche-ouverte', fiche: fiche('a') }, { type: 'quitter' }], { vue: 'liste' }],
  ])('%s', (_cas, actions, attendu) => {
    const fin = actions.reduce((s, a) => transitionSaisie(s, a).etat, SAISIE_INITIALE);
    expect(fin).toMatchObject(attendu);
  });

  it('Échap on a changed form asks, Ctrl+N opens a new record only from the list and with the right to write', async () => {
    const touche = (key: string, ctrlKey = false) => ({ key, ctrlKey, metaKey: false, altKey: false, shiftKey: false });
    const ecran = { dansUnChamp: false, recouvert: false };
    const b = await banc();
    expect(b.store.clavier(touche('n', true), ecran)).toBe('nouvelle-fiche');
    expect(saisie(b.store).vue).toBe('formulaire');
    expect(b.store.clavier(touche('n', true), ecran)).toBeNull();
    b.store.changerChamp('numero_tour', 'S2');
    expect(b.store.clavier(touche('Escape'), ecran)).toBe('fermer');
    expect(saisie(b.store)).toMatchObject({ vue: 'formulaire', garde: true });
    const lecteur = await banc({ peutEcrire: false });
    expect(lecteur.store.clavier(touche('n', true), ecran)).toBeNull();
    lecteur.store.ouvrirNouveau();
    expect(saisie(lecteur.store).vue).toBe('liste');
    expect(lecteur.store.lire().message?.texte).toBe(REFUS.creation);
  });
});

describe('saving', () => {
  const verifier = (valeurs: Record<string, unknown>, o: { peutEcrire?: boolean; statutConfirme?: string; id?: string | null } = {}) =>
    verifierEnregistrement(module1, { ...valeursInitiales(module1), ...valeurs }, o.id ?? null, { peutEcrire: o.peutEcrire ?? true, devise: 'FCFA', indicatif: '+242', statutConfirme: o.statutConfirme });

  it.each<[string, ReturnType<typeof verifier>['type'], ReturnType<typeof verifier>]>([
    ['a reader is refused before any check', 'refus-droits', verifier({}, { peutEcrire: false })],
    ['missing fields stop it with their errors', 'erreurs', verifier({ nom_membre: 'Awa' })],
    ['a status its amounts contradict stops it', 'incoherence', verifier({ ...COMPLETE, montant_verse: 4000 })],
    ['a contradicted status the user chose to keep is written', 'ecrire', verifier({ ...COMPLETE, montant_verse: 4000 }, { statutConfirme: 'Payée à temps' })],
    ['a complete record is written', 'ecrire', verifier(COMPLETE)],
  ])('%s', (_cas, attendu, issue) => {
    expect(issue.type).toBe(attendu);
  });

  it('writes computed fields recomputed, est_exemple false, and the id of an edited record', () => {
    const issue = verifier({ ...COMPLETE, montant_total: 1, est_exemple: true }, { id: 'id-4' });
    expect(issue).toMatchObject({ type: 'ecrire', fiche: { id: 'id-4', montant_total: 10000, reste_a_payer: 0, est_exemple: false } });
  });

  it.each<[string, 'refusee' | 'conflit' | null, Partial<EtatSaisie>, string]>([
    ['accepted: back to the list, told once the list is in view', null, { vue: 'liste', formulaire: null }, MESSAGE_CREE],
    ['refused: the form stays with what was typed', 'refusee', { vue: 'formulaire', garde: false }, MESSAGE_NON_APPLIQUE],
    ['in conflict: back to the list with the reason', 'conflit', { vue: 'liste', formulaire: null }, 'Modifiée ailleurs entre-temps.'],
  ])('%s', async (_cas, refus, attendu, message) => {
    const b = await banc({ refuser: () => refus });
    b.store.ouvrirNouveau();
    for (const [cle, valeur] of Object.entries(COMPLETE)) b.store.changerChamp(cle, valeur);
    await b.store.enregistrer();
    expect(saisie(b.store)).toMatchObject({ ...attendu, enCours: false });
    expect(b.store.lire().message?.texte).toBe(message);
    expect(b.modifications.n).toBe(refus ? 0 : 1);
    if (refus === 'refusee') expect(saisie(b.store).formulaire?.valeurs.nom_membre).toBe('Awa Moukoko');
    if (!refus) expect(b.store.lire().chargees?.fiches.map((f) => f.nom_membre)).toEqual(['Awa Moukoko']);
  });

  it('a contradicted status waits for the choice; the proposed one is then written', async () => {
    const b = await banc();
    b.store.ouvrirNouveau();
    for (const [cle, valeur] of Object.entries({ ...COMPLETE, montant_verse: 4000 })) b.store.changerChamp(cle, valeur);
    await b.store.enregistrer();
    const incoherence = saisie(b.store).incoherence;
    expect(incoherence).toMatchObject({ statut: 'Payée à temps', propose: 'Paiement partiel' });
    expect(b.ecritures.ecrites).toEqual([]);
    await b.store.enregistrer({ valeurs: { ...saisie(b.store).formulaire!.valeurs, statut: incoherence!.propose } });
    expect(b.ecritures.ecrites).toMatchObject([{ statut: 'Paiement partiel', reste_a_payer: 6000 }]);
    expect(saisie(b.store).incoherence).toBeNull();
  });
});

describe('changes pulled from the phones while a draft is open', () => {
  const upsert = (f: Fiche): ChangementStocke => ({ type: 'upsert', table: module1.table, fiche: f }) as ChangementStocke;

  it.each<[string, RevisionDonnees]>([
    ['taken in place', { numero: 2, changements: [upsert(fiche('tel', { modifie_le: '2026-11-29T09:00:00.000Z' }))] }],
    ['reloaded (a revision was missed)', { numero: 5, changements: null }],
  ])('%s: the list follows, the form and its draft are left alone', async (_cas, revision) => {
    const b = await banc();
    b.fiches.push(fiche('a'));
    await b.store.recharger();
    b.store.ouvrirNouveau();
    b.store.changerChamp('numero_tour', 'S9');
    // The directory's suggestions land first.
    await new Promise((ok) => setTimeout(ok, 0));
    const avant = saisie(b.store);
    const brouillon = b.brouillons.lire('module1', false);
    b.fiches.unshift(fiche('tel', { modifie_le: '2026-11-29T09:00:00.000Z' }));
    b.store.recevoirRevision(revision);
    await new Promise((ok) => setTimeout(ok, 0));
    expect(b.store.lire().chargees?.fiches.map((f) => f.id)).toEqual(['tel', 'a']);
    expect(saisie(b.store)).toBe(avant);
    expect(b.brouillons.lire('module1', false)).toEqual(brouillon);
    b.store.quitterVue();
    expect(saisie(b.store).garde).toBe(true);
  });
});

describe('CSV import', () => {
  const fichier = (texte: string | Uint8Array) => ({
    arrayBuffer: async () => (typeof texte === 'string' ? new TextEncoder().encode(texte) : texte).slice().buffer,
  });
  const ENTETE = 'Membre cotisant;Tour / Semaine;Nb parts;Mise par part;Montant versé';

  it.each<[string, ReturnType<typeof fichier> | undefined, { peutEcrire?: boolean; refuser?: (f: Readonly<Record<string, unknown>>) => 'refusee' | null }, string[], string | null]>([
    ['valid rows', fichier(`${ENTETE}\r\nAwa;S1;2;5000;10000\r\nZoé;S1;1;5000;5000\r\n`), {}, ['Awa', 'Zoé'], '2 ligne(s) importée(s) depuis le fichier CSV.'],
    ['a row twice: two new records', fichier(`${ENTETE}\nAwa;S1;2;5000;10000\nAwa;S1;2;5000;10000\n`), {}, ['Awa', 'Awa'], '2 ligne(s) importée(s) depuis le fichier CSV.'],
    ['a row the write path refuses: those before it stay', fichier(`${ENTETE}\nAwa;S1;2;5000;10000\nRefusée;S1;1;5000;5000\nZoé;S1;1;5000;5000\n`), { refuser: (f) => (f.nom_membre === 'Refusée' ? 'refusee' : null) }, ['Awa'], MESSAGE_CSV_ILLISIBLE],
    ['only the header', fichier(`${ENTETE}\n\n`), {}, [], MESSAGE_CSV_VIDE],
    ['a quote left open', fichier(`${ENTETE}\n"Awa;S1;2;5000;10000\n`), {}, [], MESSAGE_CSV_ILLISIBLE],
    ['bytes that are not UTF-8', fichier(new Uint8Array([0x4e, 0x6f, 0x6d, 0x0a, 0xff, 0xfe, 0x0a])), {}, [], MESSAGE_CSV_ILLISIBLE],
    ['a file that cannot be read', { arrayBuffer: () => Promise.reject(new Error('illisible')) }, {}, [], MESSAGE_CSV_ILLISIBLE],
    ['a reader', fichier(`${ENTETE}\nAwa;S1;2;5000;10000\n`), { peutEcrire: false }, [], REFUS.importCsv],
    ['the chooser cancelled', undefined, {}, [], null],
  ])('%s', async (_cas, choisi, o, ecrites, message) => {
    const b = await banc(o);
    await b.store.importerCsv(choisi);
    expect(b.ecritures.ecrites.map((f) => f.nom_membre)).toEqual(ecrites);
    // Each row is a new record, never one already stored.
    for (const f of b.ecritures.ecrites) expect(f).not.toHaveProperty('id');
    expect(b.store.lire().message?.texte ?? null).toBe(message);
    expect(b.store.lire().chargees?.fiches.length).toBe(ecrites.length);
    expect(b.modifications.n).toBe(ecrites.length > 0 ? 1 : 0);
  });

  it('reads numbers as the file writes them and computes the rest', async () => {
    const b = await banc();
    await b.store.importerCsv(fichier(`${ENTETE};Montant total\nAwa;S1;2;5 000;7500,5;999\n`));
    expect(b.ecritures.ecrites[0]).toMatchObject({ quantite: 2, prix_unitaire: 5000, montant_verse: 7500.5, montant_total: 10000, est_exemple: false });
    expect(b.ecritures.ecrites[0].numero_recu).toMatch(/^REC-/);
  });

  it('exports the listed records and says how many', async () => {
    const b = await banc();
    await b.store.exporterCsv([fiche('a'), fiche('b')]);
    expect(b.store.lire().message?.texte).toMatch(/^2 ligne\(s\) CSV exportée\(s\)\. Fichier enregistré : module1-\d\d-\d\d-\d{4}\.csv$/);
  });
});
