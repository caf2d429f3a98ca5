// The connection banner of a signed-in collaborator's phone, and the refusals met while its queue was sent.
import { libelleRole } from '../../access/droits';
import { trouverModuleParTable } from '../../catalogue';
import { messageRefus } from '../../team/session-collaborateur';
import { libelleFiche } from '../espace/libelle-fiche';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import './rejoindre.css';

export function BanniereCollaborateur() {
  const { collaborateur } = useShell();
  if (!collaborateur?.etat.compte) return null;
  const { session, etat } = collaborateur;
  const compte = etat.compte!;
  return (
    <>
      <div
        className={`kovali-banniere kovali-banniere-wifi ${etat.enLigne ? 'kovali-banniere-wifi-connecte' : 'kovali-banniere-wifi-hors-ligne'}`}
        role="status"
        data-testid="banniere-wifi-secondaire"
      >
        <span className="kovali-banniere-wifi-statut" data-testid="statut-wifi-secondaire">
          <Icone nom="wifi" taille={18} />
          {etat.enLigne ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'}
          {' · '}
          {compte.nom_complet} ({libelleRole(compte.role)})
          {etat.enAttente > 0 && (
            <>
              {' '}
              <span data-testid="compteur-brouillons-wifi">· {etat.enAttente} opération(s) en attente</span>
            </>
          )}
        </span>
        <span className="kovali-banniere-wifi-actions">
          <button type="button" className="kovali-bouton kovali-bouton-petit" data-testid="btn-sync-wifi-maintenant" onClick={() => void session.synchroniser()}>
            <Icone nom="actualiser" taille={16} /> Synchroniser
          </button>
          <button type="button" className="kovali-bouton kovali-bouton-petit" data-testid="btn-deconnexion-wifi" onClick={() => void session.deconnecter()}>
            <Icone nom="deconnexion" taille={16} /> Déconnexion
          </button>
        </span>
      </div>
      {etat.refus.length > 0 && (
        <div className="kovali-refus-wifi" role="alert" data-testid="refus-file-wifi">
          <Icone nom="alerte" />
          <ul>
            {etat.refus.map((r, i) => {
              const module = trouverModuleParTable(r.table);
              return <li key={i}>{messageRefus(r, module?.nom ?? r.table, r.record ? libelleFiche(r.record) : r.id.slice(0, 8))}</li>;
            })}
          </ul>
          <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => session.oublierRefus()}>
            J'ai compris
          </button>
        </div>
      )}
    </>
  );
}
