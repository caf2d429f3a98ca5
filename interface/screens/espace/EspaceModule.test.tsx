// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { droitsDuRole } from '../../access/droits';
import { trouverModule, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { baseVierge, ecrireBrut, supprimerBrut } from '../../store/outils-test';
import type { ChangementStocke } from '../../team/tirage';
import { REVISION_INITIALE, type RevisionDonnees } from './changements';
import type { EcrituresModule } from './ecritures';
import { EspaceModuleVue, type ServicesSortie } from './EspaceModule';
import { etatsListeDe, type EtatsListe } from './etat-liste';

// Rendering the whole screen in jsdom is slow on a loaded machine: this is no speed test.
vi.setConfig({ testTimeout: 30_000 });

const m1 = trouverModule('module1') as ModuleMetier;

const fiche = (i: number, valeurs: Record<string, unknown> = {}): Fiche =>
  ({
    id: `id-${i}`,
    op_uuid: `op-${i}`,
    version_enregistrement: 1,
    cree_le: '2026-11-28T09:00:00.000Z',
    modifie_le: `2026-11-28T09:00:0${i}.000Z`,
    est_exemple: false,
    est_formation: false,
    numero_recu: `REC-${i}`,
    nom_membre: `Membre ${i}`,
    date_seance: '28/11/2026',
    statut: 'Payée à temps',
    ...valeurs,
  }) as Fiche;

function ecrituresFactices(): EcrituresModule & { enregistrees: unknown[]; supprimees: string[][] } {
  const enregistrees: unknown[] = [];
  const supprimees: string[][] = [];
  return {
    enregistrees,
    supprimees,
    async enregistrer(f) {
      enregistrees.push(f);
      return { statut: 'acceptee', fiche: { ...fiche(9), ...f } as Fiche };
    },
    async supprimer(ids) {
      supprimees.push([...ids]);
      return { ok: true, supprimes: ids.length };
    },
  };
}

const services: ServicesSortie = {
  enregistrerFichier: vi.fn(async () => ({ ok: true, message: 'Fichier enregistré dans : /tmp/x.csv' })),
  ouvrirWhatsApp: vi.fn(async () => ({ ok: true, message: '' })),
};

function monter(role: string, fiches: Fiche[], ecritures = ecrituresFactices(), etatsListe?: EtatsListe, membres: Fiche[] = [], groupes: Fiche[] = []) {
  render(
    <EspaceModuleVue
      module={m1}
      droits={droitsDuRole(role)}
      devise="FCFA"
      structure={{ nomOrganisme: 'Tontine' }}
      formation={false}
      telephone={false}
      etatsListe={etatsListe}
      ecritures={ecritures}
      services={services}
      tablesExternes={{ [m1.table]: fiches, membres_tontine: membres, groupes_tontine: groupes }}
      onDonneesModifiees={() => {}}
      onFormulaireModifie={() => {}}
      onVue={() => {}}
      onEntrainer={() => {}}
    />,
  );
  return ecritures;
}

beforeEach(() => {
  window.matchMedia = ((q: string) => ({ matches: false, media: q, addEventListener() {}, removeEventListener() {} })) as unknown as typeof window.matchMedia;
});
afterEach(cleanup);

describe('controls offered to each role', () => {
  it.each([
    // role, add button, pencil, Supprimer (n), import, read-only suffix
    ['proprietaire', true, true, true, true, false],
    ['gestionnaire', true, true, true, true, false],
    ['operateur', true, true, false, true, false],
    ['lecteur', false, false, false, false, true],
  ])('%s', async (role, ajouter, crayon, supprimer, importer, lecture) => {
    monter(role, [fiche(1), fiche(2)]);
    await screen.findByTestId('liste-module1');
    expect(!!screen.queryByTestId('ajouter-module1')).toBe(ajouter);
    expect(screen.queryAllByTestId('modifier-ligne-module1').length > 0).toBe(crayon);
    expect(!!screen.queryByTestId('csv-import-module1')).toBe(importer);
    expect(screen.getByText(/^2 éléments/).textContent!.endsWith(' · Lecture seule')).toBe(lecture);
    fireEvent.click(screen.getByLabelText('Tout sélectionner'));
    expect(!!screen.queryByRole('button', { name: 'Supprimer (2)' })).toBe(supprimer);
    fireEvent.click(screen.getAllByTestId('action-ouvrir-module1')[0]);
    expect(!!screen.queryByTestId('supprimer-fiche-module1')).toBe(supprimer);
    expect(!!screen.queryByTestId('modifier-fiche-module1')).toBe(crayon);
  });

  it('a reader with no record gets no "Créer le premier élément"', async () => {
    monter('lecteur', []);
    await screen.findByText(`Aucun élément enregistré dans ${m1.nom}.`);
    expect(screen.queryByText('Créer le premier élément')).toBeNull();
  });
});

describe('list state', () => {
  it("comes back with the session's search, and starts afresh in another session", async () => {
    const fiches = [fiche(1, { nom_membre: 'Alpha' }), fiche(2, { nom_membre: 'Beta' })];
    const memoire = new Map<string, unknown>();
    const session = etatsListeDe(() => memoire);
    monter('proprietaire', fiches, undefined, session);
    fireEvent.change(await screen.findByTestId('recherche-module1'), { target: { value: 'beta' } });
    await screen.findByText(/^1 élément/);
    cleanup();
    monter('proprietaire', fiches, undefined, session);
    expect((await screen.findByTestId('recherche-module1') as HTMLInputElement).value).toBe('beta');
    await screen.findByText(/^1 élément/);
    cleanup();
    const autre = new Map<string, unknown>();
    monter('proprietaire', fiches, undefined, etatsListeDe(() => autre));
    await screen.findByText(/^2 éléments/);
    expect((screen.getByTestId('recherche-module1') as HTMLInputElement).value).toBe('');
  });
});

describe('selection and deletion', () => {
  it('deletes the three selected records even when the search lists three others', async () => {
    const fiches = [1, 2, 3, 4, 5, 6].map((i) => fiche(i, { nom_membre: i <= 3 ? `Alpha ${i}` : `Beta ${i}` }));
    const ecritures = monter('proprietaire', fiches);
    await screen.findByTestId('liste-module1');
    fireEvent.change(screen.getByTestId('recherche-module1'), { target: { value: 'alpha' } });
    fireEvent.click(screen.getByLabelText('Tout sélectionner'));
    fireEvent.change(screen.getByTestId('recherche-module1'), { target: { value: 'beta' } });
    expect(screen.getAllByRole('row')).toHaveLength(4);
    expect((screen.getByLabelText('Tout sélectionner') as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Supprimer (3)' }));
    const dialogue = screen.getByRole('alertdialog', { name: 'Confirmer la suppression' });
    expect(within(dialogue).getByText('3 élément(s) sélectionné(s)').tagName).toBe('STRONG');
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    await screen.findByText('3 élément(s) supprimé(s) définitivement.');
    expect(ecritures.supprimees.map((ids) => [...ids].sort())).toEqual([["id-1", "id-2", "id-3"]]);
  });

  it('stops at a refused deletion and names the refusal', async () => {
    const ecritures = ecrituresFactices();
    ecritures.supprimer = async () => ({ ok: false, supprimes: 0, message: "Suppression refusée par l'appareil maître." });
    monter('proprietaire', [fiche(1)], ecritures);
    fireEvent.click((await screen.findAllByTestId('action-ouvrir-module1'))[0]);
    fireEvent.click(screen.getByTestId('supprimer-fiche-module1'));
    expect(screen.getByText('cette fiche (Cotisation)')).toBeTruthy();
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    await screen.findByText("Suppression refusée par l'appareil maître.");
  });
});

describe('save', () => {
  it('shows every error under its field with the full label and writes nothing', async () => {
    const ecritures = monter('proprietaire', [fiche(1)]);
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    fireEvent.change(screen.getByTestId('champ-date_seance'), { target: { value: '' } });
    fireEvent.change(screen.getByTestId('champ-quantite'), { target: { value: '-2' } });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect((await screen.findByTestId('erreur-date-date_seance')).textContent).toBe('La date est obligatoire (format JJ/MM/AAAA).');
    expect(screen.getByTestId('erreur-quantite').textContent).toBe('Le champ « Nb parts » ne peut pas être négatif.');
    expect(screen.getByTestId('erreur-nom_membre').textContent).toBe('Le champ « Membre cotisant » est obligatoire.');
    expect(ecritures.enregistrees).toEqual([]);
  });

  it('focuses the first field in error, and clears an error as soon as its field is corrected', async () => {
    monter('proprietaire', [fiche(1)]);
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    fireEvent.change(screen.getByTestId('champ-quantite'), { target: { value: '-2' } });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await screen.findByTestId('erreur-nom_membre');
    await waitFor(() => expect(document.activeElement).toBe(screen.getByTestId('champ-nom_membre')));
    fireEvent.change(screen.getByTestId('champ-nom_membre'), { target: { value: 'A' } });
    expect(screen.queryByTestId('erreur-nom_membre')).toBeNull();
    // Still negative: the error stays; corrected: it goes.
    fireEvent.change(screen.getByTestId('champ-quantite'), { target: { value: '-3' } });
    expect(screen.getByTestId('erreur-quantite')).toBeTruthy();
    fireEvent.change(screen.getByTestId('champ-quantite'), { target: { value: '2' } });
    expect(screen.queryByTestId('erreur-quantite')).toBeNull();
    expect(screen.getByTestId('erreur-numero_tour')).toBeTruthy();
  });

  it("sets « Prochaine séance » from the session date and the group's rhythm, until it is typed into", async () => {
    const groupes = [fiche(30, { intitule_groupe: 'Épargne Collègues Bureau — Projets 2026', periodicite: 'Mensuelle (chaque fin de mois)', statut: 'Cycle en cours' })];
    monter('proprietaire', [fiche(1)], undefined, undefined, [], groupes);
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    const seance = screen.getByTestId('champ-date_seance');
    const echeance = screen.getByTestId('champ-date_echeance') as HTMLInputElement;
    fireEvent.change(seance, { target: { value: '28/11/2026' } });
    expect(echeance.value).toBe('05/12/2026');
    fireEvent.change(screen.getByTestId('champ-nom_groupe'), { target: { value: 'Épargne Collègues Bureau' } });
    await waitFor(() => expect(echeance.value).toBe('28/12/2026'));
    fireEvent.change(echeance, { target: { value: '02/01/2027' } });
    fireEvent.change(seance, { target: { value: '29/11/2026' } });
    expect(echeance.value).toBe('02/01/2027');
  });

  it("suggests the directory's members for « Membre cotisant », and keeps free text", async () => {
    const membres = [fiche(20, { nom_complet: 'Zoé Massamba' }), fiche(21, { nom_complet: 'Awa Moukoko (Stand Poisson)' }), fiche(22, { nom_complet: 'AWA MOUKOKO' }), fiche(23, { nom_complet: 'Exemple', est_exemple: true })];
    monter('proprietaire', [fiche(1)], undefined, undefined, membres);
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    const liste = await screen.findByTestId('suggestions-nom_membre');
    expect([...liste.querySelectorAll('option')].map((o) => o.value)).toEqual([expect.stringMatching(/^awa moukoko$/i), 'Zoé Massamba']);
    const champ = screen.getByTestId('champ-nom_membre');
    expect(champ.getAttribute('list')).toBe(liste.id);
    fireEvent.change(champ, { target: { value: 'Nouvelle venue' } });
    expect((champ as HTMLInputElement).value).toBe('Nouvelle venue');
  });

  it('sends the edited record with its id and base version, est_exemple false, computed fields recomputed', async () => {
    const ecritures = ecrituresFactices();
    const versions: (number | undefined)[] = [];
    const enregistrer = ecritures.enregistrer;
    ecritures.enregistrer = (f, v) => {
      versions.push(v);
      return enregistrer(f, v);
    };
    monter('proprietaire', [fiche(1, { est_exemple: true, version_enregistrement: 4, statut: 'Paiement partiel', quantite: 2, prix_unitaire: 25000, montant_verse: 50000, nom_groupe: 'Tontine Femmes Marché Total', numero_tour: 'S1', mode_paiement: 'Wave', date_echeance: '05/12/2026' })], ecritures);
    fireEvent.click((await screen.findAllByTestId('modifier-ligne-module1'))[0]);
    fireEvent.change(screen.getByTestId('champ-quantite'), { target: { value: '3' } });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await screen.findByText('Modifications enregistrées.');
    expect(ecritures.enregistrees[0]).toMatchObject({ id: 'id-1', quantite: 3, montant_total: 75000, reste_a_payer: 25000, est_exemple: false });
    expect(versions).toEqual([4]);
  });
});

describe('a status its amounts contradict', () => {
  const complete = { quantite: 2, prix_unitaire: 25000, montant_verse: 40000, nom_groupe: 'Tontine Femmes Marché Total', numero_tour: 'S1', mode_paiement: 'Wave', date_echeance: '05/12/2026' };

  it.each([
    ['btn-enregistrer-statut-propose', 'Paiement partiel'],
    ['btn-enregistrer-incoherence', 'Payée à temps'],
  ])('is saved only once the user chose (%s): %s', async (bouton, statut) => {
    const ecritures = monter('proprietaire', [fiche(1, complete)]);
    fireEvent.click((await screen.findAllByTestId('modifier-ligne-module1'))[0]);
    expect(screen.getByTestId('incoherence-statut').textContent).toContain(
      "Il reste 10 000 FCFA à régler : l'état « Payée à temps » ne correspond pas aux montants. État cohérent : « Paiement partiel ».",
    );
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    const dialogue = await screen.findByTestId('modal-incoherence-statut');
    expect(ecritures.enregistrees).toEqual([]);
    fireEvent.click(within(dialogue).getByTestId('btn-revenir-formulaire'));
    expect(screen.queryByTestId('modal-incoherence-statut')).toBeNull();
    expect(ecritures.enregistrees).toEqual([]);
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    fireEvent.click(await screen.findByTestId(bouton));
    await screen.findByText('Modifications enregistrées.');
    expect(ecritures.enregistrees).toEqual([expect.objectContaining({ id: 'id-1', statut, reste_a_payer: 10000 })]);
  });

  it('takes the proposed status from the form itself, and then saves at once', async () => {
    const ecritures = monter('proprietaire', [fiche(1, complete)]);
    fireEvent.click((await screen.findAllByTestId('modifier-ligne-module1'))[0]);
    fireEvent.click(screen.getByTestId('appliquer-statut-propose'));
    expect((screen.getByTestId('champ-statut') as HTMLSelectElement).value).toBe('Paiement partiel');
    expect(screen.queryByTestId('incoherence-statut')).toBeNull();
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await screen.findByText('Modifications enregistrées.');
    expect(ecritures.enregistrees).toEqual([expect.objectContaining({ statut: 'Paiement partiel' })]);
  });
});

describe('CSV import failures', () => {
  it('keeps the records written before a refused write, reloads and says the file could not be read', async () => {
    const ecritures = ecrituresFactices();
    const enregistrer = ecritures.enregistrer;
    ecritures.enregistrer = async (f, v) => (ecritures.enregistrees.length === 1 ? (ecritures.enregistrees.push(f), { statut: 'refusee' }) : enregistrer(f, v));
    const modifiees = vi.fn();
    render(
      <EspaceModuleVue
        module={m1}
        droits={droitsDuRole('proprietaire')}
        devise="FCFA"
        structure={{}}
        formation={false}
        telephone={false}
        ecritures={ecritures}
        services={services}
        tablesExternes={{ [m1.table]: [fiche(1)] }}
        onDonneesModifiees={modifiees}
        onFormulaireModifie={() => {}}
        onVue={() => {}}
        onEntrainer={() => {}}
      />,
    );
    await screen.findByTestId('liste-module1');
    const entree = document.querySelector('input[type="file"]') as HTMLInputElement;
    const fichier = new File(['Nb parts;Membre cotisant\n1;A\n2;B\n3;C\n'], 'f.csv', { type: 'text/csv' });
    fireEvent.change(entree, { target: { files: [fichier] } });
    await screen.findByText("Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.");
    expect(ecritures.enregistrees.map((f) => (f as { nom_membre: string }).nom_membre)).toEqual(['A', 'B']); // C never tried
    expect(modifiees).toHaveBeenCalledTimes(1);
  });
});


describe("the owner's list and records stored from elsewhere", () => {
  const proprietaire = (revisionDonnees: RevisionDonnees) => (
    <EspaceModuleVue
      module={m1}
      droits={droitsDuRole('proprietaire')}
      devise="FCFA"
      structure={{ nomOrganisme: 'Tontine' }}
      formation={false}
      telephone={false}
      ecritures={ecrituresFactices()}
      services={services}
      revisionDonnees={revisionDonnees}
      onDonneesModifiees={() => {}}
      onFormulaireModifie={() => {}}
      onVue={() => {}}
      onEntrainer={() => {}}
    />
  );
  const noms = () => within(screen.getByTestId('liste-module1')).queryAllByText(/^Membre \d$/).map((e) => e.textContent);

  beforeEach(baseVierge);

  it('takes known changes in place, with the search kept; reloads when changes are unknown or a revision was missed', async () => {
    await ecrireBrut(m1.table, fiche(1));
    await ecrireBrut(m1.table, fiche(2));
    const { rerender } = render(proprietaire(REVISION_INITIALE));
    await screen.findByText('Membre 2');
    fireEvent.change(screen.getByTestId('recherche-module1'), { target: { value: 'membre' } });
    // The store as the console left it; record 3 came without news: only a reload shows it.
    await ecrireBrut(m1.table, fiche(3));
    await ecrireBrut(m1.table, fiche(4));
    await supprimerBrut(m1.table, 'id-2');
    const changements: ChangementStocke[] = [
      { type: 'upsert', table: m1.table, fiche: fiche(4) },
      { type: 'upsert', table: m1.table, fiche: fiche(1, { nom_membre: 'Ancienne version', version_enregistrement: 0 }) },
      { type: 'delete', table: m1.table, id: 'id-2' },
    ];
    rerender(proprietaire({ numero: 1, changements }));
    await waitFor(() => expect(noms()).toEqual(['Membre 4', 'Membre 1']));
    expect((screen.getByTestId('recherche-module1') as HTMLInputElement).value).toBe('membre');
    rerender(proprietaire({ numero: 3, changements: [] }));
    await waitFor(() => expect(noms()).toEqual(['Membre 4', 'Membre 3', 'Membre 1']));
    await ecrireBrut(m1.table, fiche(5));
    rerender(proprietaire({ numero: 4, changements: null }));
    await waitFor(() => expect(noms()).toEqual(['Membre 5', 'Membre 4', 'Membre 3', 'Membre 1']));
  });
});

describe('indicator cards', () => {
  beforeEach(baseVierge);

  it("never show one module's sums beside another's list", async () => {
    // Both modules sum montant_total: module1's records under module3's cards would show their sum.
    const m3 = trouverModule('module3') as ModuleMetier;
    await ecrireBrut(m1.table, fiche(1, { montant_total: 123456, montant_verse: 123456 }));
    await ecrireBrut(m3.table, { ...fiche(2), montant_total: 700, montant_verse: 700 });
    const vue = (module: ModuleMetier) => (
      <EspaceModuleVue
        module={module}
        droits={droitsDuRole('proprietaire')}
        devise="FCFA"
        structure={{ nomOrganisme: 'Tontine' }}
        formation={false}
        telephone={false}
        ecritures={ecrituresFactices()}
        services={services}
        onDonneesModifiees={() => {}}
        onFormulaireModifie={() => {}}
        onVue={() => {}}
        onEntrainer={() => {}}
      />
    );
    const { rerender } = render(vue(m1));
    await waitFor(() => expect(screen.getAllByText('123 456 FCFA').length).toBeGreaterThan(1));
    // Every card value drawn from here on, however briefly.
    const vues: string[] = [];
    const observateur = new MutationObserver(() => {
      for (const e of document.querySelectorAll('.kovali-kpi-valeur')) vues.push(e.textContent ?? '');
    });
    observateur.observe(document.body, { subtree: true, childList: true, characterData: true });
    rerender(vue(m3));
    await waitFor(() => expect(vues).toContain('700 FCFA'));
    observateur.disconnect();
    expect(vues.filter((v) => v.includes('123 456'))).toEqual([]);
  });
});
