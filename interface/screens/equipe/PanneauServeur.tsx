// The server part of the team screen: status badge, start/stop, received changes waiting, devices.
import { libelleRole } from '../../access/droits';
import { heureActivite, MESSAGES_CONSOLE, type SessionAffichee } from '../../team/console';
import { useConsoleEquipe } from './ConsoleEquipe';
import { TableauDefilant } from '../shell/TableauDefilant';

export const TEXTES_SERVEUR = {
  titre: 'Partage Wi-Fi local multi-appareils',
  presentation:
    'Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur navigateur ou QR Code sur le même réseau Wi-Fi.',
  badgeActif: (url: string) => `Actif · ${url}`,
  badgeArrete: 'Serveur Wi-Fi arrêté',
  arreter: 'Arrêter le partage Wi-Fi',
  activer: 'Activer le partage Wi-Fi local',
  appareils: (n: number) => `Appareils secondaires connectés (${n})`,
  aucunAppareil:
    'Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou son lien d\'invitation (15 min).',
  revoquer: 'Révoquer cet appareil',
} as const;

export function PanneauServeur() {
  const { etat, basculer, revoquer } = useConsoleEquipe();
  const { serveur, basculeEnCours, modificationsEnAttente } = etat;
  return (
    <section className="kovali-carte kovali-carte-serveur-wifi" data-testid="carte-serveur-wifi">
      <h3 className="kovali-titre-carte">{TEXTES_SERVEUR.titre}</h3>
      <p className="kovali-discret">{TEXTES_SERVEUR.presentation}</p>
      <div className="kovali-rangee-boutons kovali-serveur-commandes">
        <span
          className={`kovali-badge ${serveur.actif ? 'kovali-badge-vert' : 'kovali-badge-gris'} kovali-coupure`}
          data-testid="badge-serveur-wifi"
        >
          {serveur.actif ? TEXTES_SERVEUR.badgeActif(serveur.url_base) : TEXTES_SERVEUR.badgeArrete}
        </span>
        <button
          type="button"
          className={`kovali-bouton ${serveur.actif ? 'kovali-bouton-danger' : 'kovali-bouton-principal'}`}
          data-testid="btn-toggle-wifi"
          disabled={basculeEnCours}
          onClick={basculer}
        >
          {serveur.actif ? TEXTES_SERVEUR.arreter : TEXTES_SERVEUR.activer}
        </button>
      </div>
      {modificationsEnAttente > 0 && (
        <p className="kovali-alerte-equipe" role="alert" data-testid="modifications-en-attente">
          {MESSAGES_CONSOLE.enAttente(modificationsEnAttente)}
        </p>
      )}
      {serveur.actif && (
        <div className="kovali-bloc-appareils" data-testid="bloc-appareils">
          <h4>{TEXTES_SERVEUR.appareils(serveur.sessions.length)}</h4>
          {serveur.sessions.length === 0 ? (
            <p className="kovali-discret" data-testid="aucun-appareil">
              {TEXTES_SERVEUR.aucunAppareil}
            </p>
          ) : (
            <TableauDefilant libelle="Appareils connectés">
              <table className="kovali-tableau kovali-tableau-empile" data-testid="table-appareils">
                <thead>
                  <tr>
                    <th>Collaborateur</th>
                    <th>Rôle</th>
                    <th>Appareil</th>
                    <th>Dernière activité</th>
                    <th>Action</th>
                  </tr>
                </thead>
                <tbody>
                  {serveur.sessions.map((s) => (
                    <LigneAppareil key={s.token} session={s} revoquer={() => revoquer(s)} />
                  ))}
                </tbody>
              </table>
            </TableauDefilant>
          )}
        </div>
      )}
    </section>
  );
}

function LigneAppareil({ session, revoquer }: { session: SessionAffichee; revoquer: () => void }) {
  return (
    <tr data-testid={`ligne-appareil-${session.identifiant}`}>
      <td data-libelle="Collaborateur">
        {session.nom_complet} ({session.identifiant})
      </td>
      <td data-libelle="Rôle">{libelleRole(session.role)}</td>
      <td data-libelle="Appareil" className="kovali-coupure">{session.device_label}</td>
      <td data-libelle="Dernière activité" className="kovali-nowrap">{heureActivite(session.derniere_activite_ms)}</td>
      <td data-libelle="Action">
        <button type="button" className="kovali-bouton kovali-bouton-danger" data-testid="btn-revoquer-appareil" onClick={revoquer}>
          {TEXTES_SERVEUR.revoquer}
        </button>
      </td>
    </tr>
  );
}
