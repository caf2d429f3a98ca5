// The audit journal: the newest entries and an on-demand check of the whole chain.
import { useEffect, useState } from 'react';
import { lireDernieresEntreesJournal, verifierChaineJournal, type EntreeJournal } from '../../store';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { ConfirmationEmpreinte } from './ConfirmationEmpreinte';
import '../membres/membres.css';
import { empreinteCourte, horodatageAffiche, messageVerification, NOMBRE_ENTREES_AFFICHEES } from './affichage';
import { TableauDefilant } from '../shell/TableauDefilant';

interface MemoireJournal {
  liste?: { ouverture: number; entrees: readonly EntreeJournal[] };
  resultat?: { texte: string; intact: boolean };
}

// Coming back with the back action shows the list loaded last time: it outlives the screen, not the
// session (the shell forgets it at a lock or a sign-in).
const CLE_MEMOIRE = 'journal';
const lireMemoire = (m: Map<string, unknown>): MemoireJournal => (m.get(CLE_MEMOIRE) as MemoireJournal | undefined) ?? {};
const memoriser = (m: Map<string, unknown>, changement: MemoireJournal) => m.set(CLE_MEMOIRE, { ...lireMemoire(m), ...changement });

export function EcranJournal() {
  const { ouvertureJournal, afficherMessage, memoireSession } = useShell();
  const [memoire] = useState(() => lireMemoire(memoireSession()));
  const [entrees, setEntrees] = useState<readonly EntreeJournal[]>(memoire.liste?.entrees ?? []);
  const [resultat, setResultat] = useState(memoire.resultat ?? null);
  const [verification, setVerification] = useState(false);

  useEffect(() => {
    if (memoire.liste?.ouverture === ouvertureJournal) return;
    let actif = true;
    void lireDernieresEntreesJournal(NOMBRE_ENTREES_AFFICHEES).then((lu) => {
      if (!actif) return;
      if (!lu.ok) {
        afficherMessage(lu.message, 'erreur');
        return;
      }
      memoriser(memoireSession(), { liste: { ouverture: ouvertureJournal, entrees: lu.valeur } });
      setEntrees(lu.valeur);
    });
    return () => {
      actif = false;
    };
  }, [ouvertureJournal, afficherMessage, memoire, memoireSession]);

  const verifier = async () => {
    setVerification(true);
    const r = await verifierChaineJournal();
    setVerification(false);
    const nouveau = r.ok ? { texte: messageVerification(r.valeur), intact: r.valeur.intact } : { texte: r.message, intact: false };
    memoriser(memoireSession(), { resultat: nouveau });
    setResultat(nouveau);
  };

  return (
    <section className="kovali-carte" data-testid="ecran-journal">
      <div className="kovali-rangee-titre">
        <h2 className="kovali-titre-carte">Journal d'audit chaîné (SHA-256)</h2>
        <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="btn-verifier-journal" disabled={verification} onClick={() => void verifier()}>
          <Icone nom="journal" /> Vérifier l'intégrité SHA-256
        </button>
      </div>
      {resultat && (
        <p className={`kovali-info ${resultat.intact ? 'kovali-info-succes' : 'kovali-info-erreur'}`} role="status" data-testid="resultat-journal">
          {resultat.texte}
        </p>
      )}
      <ConfirmationEmpreinte ouverture={ouvertureJournal} />
      <TableauDefilant libelle="Entrées du journal">
        <table className="kovali-tableau">
          <thead>
            <tr>
              <th scope="col">Horodatage UTC</th>
              <th scope="col">Utilisateur</th>
              <th scope="col">Action</th>
              <th scope="col">Cible</th>
              <th scope="col">Empreinte</th>
            </tr>
          </thead>
          <tbody>
            {entrees.map((e) => (
              <tr key={e.id}>
                <td className="kovali-nowrap">{horodatageAffiche(e.horodatage)}</td>
                <td>{e.utilisateur}</td>
                <td>{e.action}</td>
                <td className="kovali-coupure">{e.cible}</td>
                <td>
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
