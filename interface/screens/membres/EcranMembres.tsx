// Each member's account: the list by arrears, a member's lines and statement, and the reminders.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { CATALOGUE, formaterMontant, libelleChamp, texteDe, type IdModule, type ValeursFiche } from '../../catalogue';
import { ApercuA4 } from '../../documents/ApercuA4';
import { genererPdf } from '../../documents/generateur';
import { exporterPdf, imprimerDocument, type ServicesDocuments } from '../../documents/sortie';
import { enregistrerFichier, imprimerPage, ouvrirWhatsApp, partagerFichier } from '../../host';
import { comptesDe, enRetard, estDetaille, filtrerComptes, type CompteMembre, type SourcesComptes } from '../../membres/comptes';
import { completerSourcesComptes, lireSourcesComptes } from '../../membres/lecture-comptes';
import { construireReleve } from '../../membres/releve';
import { destinataireRelance, messageRelance, nomTresoriere } from '../../membres/relances';
import { rechercherPays } from '../../profil/pays';
import { telephoneAffiche } from '../../profil/telephone';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { TableauDefilant } from '../shell/TableauDefilant';
import './membres.css';

const services: ServicesDocuments = { enregistrerFichier, imprimerPage, partagerFichier };

/** What "Net" means wherever it is shown: positive, the member has taken out more than paid in. */
const EXPLICATION_NET = '« Net » : cagnottes reçues moins cotisations versées (positif : le membre a reçu plus qu’il n’a versé).';

type Vue = { type: 'liste' } | { type: 'relances' } | { type: 'membre'; cle: string };

interface FicheOuverte {
  readonly module: IdModule;
  readonly id: string;
}

export function EcranMembres() {
  const shell = useShell();
  const { structure, afficherMessage } = shell;
  const devise = structure.devise;
  const [sources, setSources] = useState<SourcesComptes | null>(null);
  const [vue, setVue] = useState<Vue>({ type: 'liste' });
  const [recherche, setRecherche] = useState('');
  const [ficheOuverte, setFicheOuverte] = useState<FicheOuverte | null>(null);
  const [apercu, setApercu] = useState(false);
  // The preview covers the page's messages: what its buttons did is said inside it too.
  const [statutApercu, setStatutApercu] = useState('');

  // "Comptes" chosen again while a member's page is open shows the list.
  useEffect(() => {
    setVue({ type: 'liste' });
    setFicheOuverte(null);
  }, [shell.ouvertureMembres]);

  useEffect(() => {
    let actif = true;
    void (async () => {
      const lues = await lireSourcesComptes();
      if (!actif) return;
      if (!lues.ok) return afficherMessage(lues.message, 'erreur');
      setSources(lues.valeur);
      // The list is on screen; the contributions behind it come next.
      const completes = await completerSourcesComptes(lues.valeur);
      if (!actif) return;
      if (completes.ok) setSources(completes.valeur);
      else afficherMessage(completes.message, 'erreur');
    })();
    return () => {
      actif = false;
    };
  }, [afficherMessage]);

  const comptes = useMemo(() => (sources ? comptesDe(sources) : []), [sources]);
  const tresoriere = useMemo(() => nomTresoriere(sources?.module4 ?? [], structure), [sources, structure]);
  const m = (n: number) => formaterMontant(n, devise);
  const indicatif = rechercherPays(structure.paysCode).indicatif;

  const relancer = async (compte: CompteMembre, destinataire: string) => {
    const r = await ouvrirWhatsApp(messageRelance(compte, tresoriere, devise, structure.nomOrganisme), destinataire);
    afficherMessage(r.message, r.ok ? 'succes' : 'erreur');
  };

  const boutonRelance = (c: CompteMembre) => {
    const destinataire = destinataireRelance(c, indicatif);
    return destinataire ? (
      <button type="button" className="kovali-bouton-whatsapp" data-testid={`relancer-${c.cle}`} onClick={() => void relancer(c, destinataire)}>
        <Icone nom="whatsapp" /> Relancer sur WhatsApp
      </button>
    ) : null;
  };

  if (!sources) return <section className="kovali-carte" data-testid="ecran-membres"><p className="kovali-discret">Lecture des comptes…</p></section>;

  const compte = vue.type === 'membre' ? comptes.find((c) => c.cle === vue.cle) : undefined;
  if (compte) {
    // The statement lists every contribution: it waits for them to be read.
    const doc = estDetaille(compte) ? construireReleve(compte, structure, devise) : null;
    const nomFichier = `releve-${compte.cle.replace(/[^a-z0-9]+/g, '-')}.pdf`;
    const ligne = (module: IdModule, id: string, cellules: readonly (string | number)[], montants: readonly number[] = []) => (
      <tr
        key={`${module}-${id}`}
        className="kovali-membres-ligne"
        tabIndex={0}
        data-testid={`ligne-${module}-${id}`}
        onClick={() => setFicheOuverte({ module, id })}
        onKeyDown={(e) => e.key === 'Enter' && setFicheOuverte({ module, id })}
      >
        {cellules.map((c, i) => (
          <td key={i}>{c}</td>
        ))}
        {montants.map((n, i) => (
          <td key={`m${i}`} className="kovali-membres-montant">
            {m(n)}
          </td>
        ))}
      </tr>
    );
    return (
      <section className="kovali-carte" data-testid="page-membre">
        <div className="kovali-rangee-titre">
          <h2 className="kovali-titre-carte" data-testid="nom-membre">{compte.nom}</h2>
          <div className="kovali-rangee-boutons">
            <button type="button" className="kovali-bouton kovali-bouton-secondaire" onClick={() => setVue({ type: 'liste' })}>
              <Icone nom="retour" /> Tous les membres
            </button>
            <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="apercu-releve" disabled={!doc} onClick={() => {
                setStatutApercu('');
                setApercu(true);
              }}>
              <Icone nom="pdf" /> Relevé individuel (A4)
            </button>
            {boutonRelance(compte)}
          </div>
        </div>
        <p className="kovali-discret">
          {compte.telephone ? `Téléphone : ${telephoneAffiche(compte.telephone, indicatif)}` : 'Aucun téléphone dans le répertoire des membres.'}
          {compte.groupes.length > 0 ? ` · Groupes : ${compte.groupes.join(', ')}` : ''}
        </p>
        <div className="kovali-grille-kpi" data-testid="totaux-membre">
          {(
            [
              ['Cotisations dues', compte.totaux.du],
              ['Cotisations versées', compte.totaux.verse],
              ['Retard', compte.totaux.retard],
              ['Cagnottes reçues', compte.totaux.recu],
              ['Reste à recevoir', compte.totaux.aRemettre],
              ['Position nette (reçu − versé)', compte.totaux.net],
              ['Exposition comme garant', compte.totaux.exposition],
            ] as const
          ).map(([libelle, valeur]) => (
            <div className="kovali-kpi" key={libelle}>
              <span className="kovali-kpi-libelle">{libelle}</span>
              <span className="kovali-kpi-valeur">{m(valeur)}</span>
            </div>
          ))}
        </div>

        {compte.cotisations ? (
          <Section titre="Cotisations (Cotisations & Reçus)" vide={compte.cotisations.length === 0} entetes={['Date', 'Reçu', 'Groupe', 'Tour', 'Dû', 'Versé', 'Retard']}>
            {compte.cotisations.map((l) => ligne('module1', l.id, [l.date, l.reference, l.groupe, l.tour], [l.du, l.verse, l.retard]))}
          </Section>
        ) : (
          <div className="kovali-membres-section">
            <h3 className="kovali-titre-section">Cotisations (Cotisations & Reçus)</h3>
            <p className="kovali-discret" role="status">Lecture des cotisations…</p>
          </div>
        )}
        <Section titre="Levées (Planning Levées)" vide={compte.levees.length === 0} entetes={['Date', 'Tour', 'Groupe', 'État', 'Cagnotte', 'Reçu', 'Reste à remettre']}>
          {compte.levees.map((l) => ligne('module3', l.id, [l.date, l.reference, l.groupe, l.statut], [l.cagnotte, l.recu, l.aRemettre]))}
        </Section>
        <Section titre="Caisse de secours (opérations qui nomment le membre)" vide={compte.caisse.length === 0} entetes={['Date', 'Pièce', 'Type', 'Motif', 'Montant']}>
          {compte.caisse.map((l) => ligne('module5', l.id, [l.date, l.reference, l.type, l.libelle], [l.montant]))}
        </Section>
        <Section titre="Garant de" vide={compte.garanties.length === 0} entetes={['Membre', 'Retard du membre']}>
          {compte.garanties.map((g) => ligne('module4', g.id, [g.nom], [g.retard]))}
        </Section>

        {ficheOuverte && <FicheLue ouverte={ficheOuverte} sources={sources} devise={devise} onFermer={() => setFicheOuverte(null)} />}

        {apercu &&
          doc &&
          createPortal(
            <ApercuA4
              doc={doc}
              typeDocument="liste"
              genererPdfBase64={async () => (await genererPdf(doc)).base64}
              nomFichierPdf={nomFichier}
              onChangerOrientation={() => {}}
              onImprimer={async () => {
                const r = await imprimerDocument(doc, services);
                setStatutApercu(r.message);
                afficherMessage(r.message, r.ok ? 'succes' : 'erreur');
              }}
              onTelechargerPdf={async () => {
                const r = await exporterPdf(doc, nomFichier, services);
                setStatutApercu(r.message);
                afficherMessage(r.message, r.ok ? 'succes' : 'erreur');
              }}
              partagerFichier={partagerFichier}
              onFermer={() => setApercu(false)}
              statutOperation={statutApercu}
              telephone={shell.gabarit === 'telephone'}
            />,
            document.body,
          )}
      </section>
    );
  }

  const relances = vue.type === 'relances';
  const listes = relances ? enRetard(comptes) : filtrerComptes(comptes, recherche);
  return (
    <section className="kovali-carte" data-testid={relances ? 'vue-relances' : 'ecran-membres'}>
      <div className="kovali-rangee-titre">
        <h2 className="kovali-titre-carte">{relances ? 'Relances des membres en retard' : 'Comptes des membres'}</h2>
        <div className="kovali-rangee-boutons">
          <button type="button" className="kovali-bouton kovali-bouton-secondaire" aria-pressed={!relances} data-testid="onglet-comptes" onClick={() => setVue({ type: 'liste' })}>
            <Icone nom="equipe" /> Comptes
          </button>
          <button type="button" className="kovali-bouton kovali-bouton-secondaire" aria-pressed={relances} data-testid="onglet-relances" onClick={() => setVue({ type: 'relances' })}>
            <Icone nom="whatsapp" /> Relances ({enRetard(comptes).length})
          </button>
        </div>
      </div>
      <p className="kovali-discret">
        {relances
          ? `Chaque relance ouvre WhatsApp avec un message au nom de ${tresoriere}. Un membre sans téléphone dans le répertoire ne peut pas être relancé.`
          : `Comptes calculés à partir des fiches (exemples et entraînement exclus), classés par retard. ${EXPLICATION_NET} Cliquez sur un membre pour voir le détail.`}
      </p>
      {!relances && (
        <div className="kovali-barre-liste">
          <input
            type="search"
            className="kovali-recherche"
            data-testid="recherche-membres"
            placeholder="Rechercher un membre…"
            aria-label="Rechercher un membre"
            value={recherche}
            onChange={(e) => setRecherche(e.target.value)}
          />
        </div>
      )}
      {listes.length === 0 ? (
        <p className="kovali-info" role="status">
          {relances ? 'Aucun membre en retard.' : comptes.length === 0 ? 'Aucun membre dans les fiches pour le moment.' : 'Aucun membre ne correspond à la recherche.'}
        </p>
      ) : shell.gabarit === 'telephone' ? (
        // A phone is too narrow for four columns: one card per member, every figure in sight.
        <ul className="kovali-membres-cartes" data-testid="liste-membres" aria-label={relances ? 'Membres en retard' : 'Membres'}>
          {listes.map((c) => (
            <li key={c.cle} className="kovali-membres-carte" data-testid={`membre-${c.cle}`}>
              <button type="button" className="kovali-bouton-lien" onClick={() => setVue({ type: 'membre', cle: c.cle })}>
                {c.nom}
              </button>
              <dl className="kovali-membres-chiffres">
                {(
                  [
                    ['Versé', c.totaux.verse, false],
                    ['Retard', c.totaux.retard, c.totaux.retard > 0],
                    ['Net', c.totaux.net, false],
                  ] as const
                ).map(([libelle, valeur, retard]) => (
                  <div key={libelle}>
                    <dt>{libelle}</dt>
                    <dd className={retard ? 'kovali-membres-retard' : undefined}>{m(valeur)}</dd>
                  </div>
                ))}
              </dl>
              {boutonRelance(c) ?? (c.totaux.retard > 0 ? <span className="kovali-discret">Pas de téléphone</span> : null)}
            </li>
          ))}
        </ul>
      ) : (
        <TableauDefilant libelle={relances ? 'Membres en retard' : 'Membres'}>
          <table className="kovali-tableau" data-testid="liste-membres">
            <thead>
              <tr>
                <th scope="col">Membre</th>
                <th scope="col">Versé</th>
                <th scope="col">Retard</th>
                <th scope="col" title={EXPLICATION_NET}>Net</th>
                <th scope="col">Relance</th>
              </tr>
            </thead>
            <tbody>
              {listes.map((c) => (
                <tr key={c.cle} data-testid={`membre-${c.cle}`}>
                  <td>
                    <button type="button" className="kovali-bouton-lien" onClick={() => setVue({ type: 'membre', cle: c.cle })}>
                      {c.nom}
                    </button>
                  </td>
                  <td className="kovali-membres-montant">{m(c.totaux.verse)}</td>
                  <td className={`kovali-membres-montant${c.totaux.retard > 0 ? ' kovali-membres-retard' : ''}`}>{m(c.totaux.retard)}</td>
                  <td className="kovali-membres-montant">{m(c.totaux.net)}</td>
                  <td>{boutonRelance(c) ?? (c.totaux.retard > 0 ? <span className="kovali-discret">Pas de téléphone</span> : null)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </TableauDefilant>
      )}
    </section>
  );
}

function Section({ titre, vide, entetes, children }: { titre: string; vide: boolean; entetes: readonly string[]; children: ReactNode }) {
  return (
    <div className="kovali-membres-section">
      <h3 className="kovali-titre-section">{titre}</h3>
      {vide ? (
        <p className="kovali-discret">Aucune ligne.</p>
      ) : (
        <TableauDefilant libelle={titre}>
          <table className="kovali-tableau">
            <thead>
              <tr>
                {entetes.map((e) => (
                  <th scope="col" key={e}>
                    {e}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>{children}</tbody>
          </table>
        </TableauDefilant>
      )}
    </div>
  );
}

/** The record behind a line, read-only: every field of its module. */
function FicheLue({ ouverte, sources, devise, onFermer }: { ouverte: FicheOuverte; sources: SourcesComptes; devise: string; onFermer: () => void }) {
  const module = CATALOGUE.find((x) => x.id === ouverte.module);
  const parModule: Partial<Record<IdModule, readonly ValeursFiche[] | null>> = {
    module1: sources.lignesCotisations,
    module3: sources.module3,
    module4: sources.module4,
    module5: sources.module5,
  };
  const fiche = (parModule[ouverte.module] ?? []).find((f) => texteDe(f.id) === ouverte.id);
  if (!module || !fiche) return null;
  return (
    <div className="kovali-membres-fiche" data-testid="fiche-ouverte">
      <div className="kovali-rangee-titre">
        <h3 className="kovali-titre-section">
          {module.nomCourt} — {module.objetCentral}
        </h3>
        <button type="button" className="kovali-bouton kovali-bouton-secondaire kovali-bouton-petit" onClick={onFermer}>
          <Icone nom="fermer" /> Fermer
        </button>
      </div>
      <dl>
        {module.champs.map((champ) => {
          const valeur = fiche[champ.cle];
          const texte = texteDe(valeur);
          return (
            <div key={champ.cle} className="kovali-membres-champ">
              <dt>{libelleChamp(champ, devise).label}</dt>
              <dd>{texte === '' ? '—' : champ.type === 'montant' || champ.type === 'calcule' ? formaterMontant(valeur, devise) : texte}</dd>
            </div>
          );
        })}
      </dl>
    </div>
  );
}
