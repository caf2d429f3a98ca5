// The audit journal: the newest entries and an on-demand check of the whole chain.
import { useEffect, useState } from 'react';
import { lireDernieresEntreesJournal, lireFichesNommees, verifierJournalEtTete, type EntreeJournal, type Fiche } from '../../store';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { ConfirmationEmpreinte } from './ConfirmationEmpreinte';
import '../membres/membres.css';
import {
  actionEnMots,
  cibleEnMots,
  empreinteCourte,
  horodatageAffiche,
  messageVerification,
  NOMBRE_ENTREES_AFFICHEES,
  verdictValable,
  type Verdict,
} from './affichage';
import { TableauDefilant } from '../shell/TableauDefilant';

interface ListeJournal {
  readonly ouverture: number;
  readonly entrees: readonly EntreeJournal[];
  /** The records the entries name, as stored when the list was read. */
  readonly fiches: ReadonlyMap<string, Fiche>;
}

interface MemoireJournal {
  liste?: ListeJournal;
  resultat?: Verdict;
}

// Coming back with the back action shows the list loaded last time: it outlives the screen, not the
// session (the shell forgets it at a lock or a sign-in).
const CLE_MEMOIRE = 'journal';
const lireMemoire = (m: Map<string, unknown>): MemoireJournal => (m.get(CLE_MEMOIRE) as MemoireJournal | undefined) ?? {};
const memoriser = (m: Map<string, unknown>, changement: MemoireJournal) => m.set(CLE_MEMOIRE, { ...lireMemoire(m), ...changement });

export function EcranJournal() {
  const { ouvertureJournal, afficherMessage, memoireSession, structure } = useShell();
  const [memoire] = useState(() => lireMemoire(memoireSession()));
  const [entrees, setEntrees] = useState<readonly EntreeJournal[]>(memoire.liste?.entrees ?? []);
  const [fiches, setFiches] = useState<ReadonlyMap<string, Fiche>>(memoire.liste?.fiches ?? new Map());
  const [resultat, setResultat] = useState<Verdict | null>(memoire.resultat ?? null);
  const [verification, setVerification] = useState(false);

  useEffect(() => {
    if (memoire.liste?.ouverture === ouvertureJournal) return;
    let actif = true;
    void (async () => {
      const lu = await lireDernieresEntreesJournal(NOMBRE_ENTREES_AFFICHEES);
      if (!actif) return;
      if (!lu.ok) {
        afficherMessage(lu.message, 'erreur');
        return;
      }
      // A record that cannot be read is named by its module alone: the entries are shown all the same.
      const nommees = await lireFichesNommees(lu.valeur.map((e) => e.cible));
      if (!actif) return;
      const liste: ListeJournal = { ouverture: ouvertureJournal, entrees: lu.valeur, fiches: nommees.ok ? nommees.valeur : new Map() };
      // A verdict reached on a shorter journal does not stand above this list.
      const verdict = verdictValable(lireMemoire(memoireSession()).resultat ?? null, lu.valeur);
      memoriser(memoireSession(), { liste, resultat: verdict ?? undefined });
      setEntrees(liste.entrees);
      setFiches(liste.fiches);
      setResultat(verdict);
    })();
    return () => {
      actif = false;
    };
  }, [ouvertureJournal, afficherMessage, memoire, memoireSession]);

  const verifier = async () => {
    setVerification(true);
    const r = await verifierJournalEtTete();
    setVerification(false);
    const tete = r.ok ? r.valeur.tete : null;
    const nouveau: Verdict = r.ok ? { texte: messageVerification(r.valeur), intact: r.valeur.intact, tete } : { texte: r.message, intact: false, tete };
    memoriser(memoireSession(), { resultat: nouveau });
    setResultat(nouveau);
  };

  return (
    <section className="kovali-carte" data-testid="ecran-journal">
      <div className="kovali-rangee-titre">
        <h2 className="kovali-titre-carte">Journal d'audit</h2>
        <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="btn-verifier-journal" disabled={verification} onClick={() => void verifier()}>
          <Icone nom="journal" /> Vérifier l'intégrité SHA-256
        </button>
      </div>
      <p className="kovali-discret">Chaque entrée est chaînée à la précédente par une empreinte SHA-256 : une entrée modifiée ou retirée après coup est détectée.</p>
      {resultat && (
        <p className={`kovali-info ${resultat.intact ? 'kovali-info-succes' : 'kovali-info-erreur'}`} role="status" data-testid="resultat-journal">
          {resultat.texte}
        </p>
      )}
      <ConfirmationEmpreinte ouverture={ouvertureJournal} />
      <TableauDefilant libelle="Entrées du journal">
        <table className="kovali-tableau kovali-tableau-empile">
          <thead>
            <tr>
              <th scope="col">Date et heure</th>
              <th scope="col">Utilisateur</th>
              <th scope="col">Action</th>
              <th scope="col">Concerne</th>
              <th scope="col">Empreinte</th>
            </tr>
          </thead>
          <tbody>
            {entrees.map((e) => (
              <tr key={e.id}>
                <td data-libelle="Date et heure" className="kovali-nowrap">{horodatageAffiche(e.horodatage)}</td>
                <td data-libelle="Utilisateur">{e.utilisateur}</td>
                <td data-libelle="Action">{actionEnMots(e.action)}</td>
                <td data-libelle="Concerne" className="kovali-coupure">{cibleEnMots(e, fiches.get(e.cible), structure.devise)}</td>
                <td data-libelle="Empreinte">
                  <code>{empreinteCourte(e.hash_courant)}</code>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </TableauDefilant>
    </section>
  );
}
