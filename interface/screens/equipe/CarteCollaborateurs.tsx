// The collaborator card of the team screen: creation with invitation, the invitation shown,
// manual code verification, and the account table with its row actions.
import { useEffect, useRef, useState, useSyncExternalStore, type FormEvent } from 'react';
import {
  basculerActivation,
  creerCollaborateur,
  inviterCollaborateur,
  messageActivation,
  messageCreation,
  messageNouvelleInvitation,
  ROLES_COLLABORATEUR,
  validerCodeInvitation,
  type SaisieCollaborateur,
} from '../../access/collaborateurs';
import { estActif, filtrerSixChiffres, ROLE_PROPRIETAIRE, type Compte } from '../../access/compte';
import { adresseBaseInvitation, publierSiServeurActif } from '../../access/crochets-equipe';
import { libelleRole } from '../../access/droits';
import { messageInvitation, type InvitationEquipe } from '../../access/invitation';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { encoderQrSvg } from '../../documents/qr';
import { ouvrirWhatsApp } from '../../host';
import { rechercherPays } from '../../profil/pays';
import { numeroInternational } from '../../profil/telephone';
import { useShell } from '../shell/contexte';
import type { ProprietesEmplacement } from './proprietesEmplacement';
import { abonnerInvitationAffichee, definirInvitationAffichee, invitationAffichee } from './invitation-affichee';
import { TableauDefilant } from '../shell/TableauDefilant';

export const MESSAGE_PUBLICATION_DIFFEREE =
  "Modification enregistrée sur cet appareil ; le serveur d'équipe la recevra à sa prochaine publication.";

type Afficher = ProprietesEmplacement['afficher'];

function imageQr(lien: string): string | null {
  try {
    return encoderQrSvg(lien, 200);
  } catch {
    return null;
  }
}

async function copier(texte: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(texte);
    return true;
  } catch {
    return false;
  }
}

function BlocInvitation({ invitation, reseau, afficher }: { invitation: InvitationEquipe; reseau: string; afficher: Afficher }) {
  const shell = useShell();
  const texte = messageInvitation(DESCRIPTEUR_APPLICATION.nom, invitation, reseau, shell.compte.nomComplet);
  const qr = imageQr(invitation.lien_local);
  return (
    <div className="kovali-bloc-invitation" data-testid="bloc-invitation">
      <div className="kovali-bloc-invitation-texte">
        <p>
          Code d'invitation 15 minutes : <strong data-testid="code-invitation-genere">{invitation.code}</strong>
        </p>
        <p>
          Lien exact : <span data-testid="lien-invitation-genere">{invitation.lien_local}</span>
        </p>
        <pre className="kovali-texte-invitation" data-testid="texte-invitation">
          {texte}
        </pre>
        <div className="kovali-rangee-boutons">
          <button
            type="button"
            className="kovali-bouton kovali-bouton-secondaire"
            data-testid="btn-copier-lien"
            onClick={() => void copier(invitation.lien_local).then((ok) => ok && afficher('Lien d\'invitation exact copié dans le presse-papiers.', 'succes'))}
          >
            Copier le lien
          </button>
          <button
            type="button"
            className="kovali-bouton kovali-bouton-secondaire"
            data-testid="btn-copier-invitation"
            onClick={() => void copier(texte).then((ok) => ok && afficher('Message d\'invitation copié dans le presse-papiers.', 'succes'))}
          >
            Copier l'invitation
          </button>
          <button
            type="button"
            className="kovali-bouton kovali-bouton-principal"
            data-testid="btn-whatsapp-invitation"
            onClick={() =>
              void ouvrirWhatsApp(texte, numeroInternational(invitation.telephone_whatsapp, rechercherPays(shell.structure.paysCode).indicatif)).then(
                (r) => r.ok || afficher(r.message, 'erreur'),
              )
            }
          >
            Envoyer sur WhatsApp
          </button>
        </div>
      </div>
      {qr && (
        <figure className="kovali-qr-invitation">
          <img src={qr} width={176} height={176} alt={`QR Code invitation ${invitation.code}`} data-testid="qr-invitation-wifi" />
          <figcaption>Scanner pour rejoindre</figcaption>
        </figure>
      )}
    </div>
  );
}

const SAISIE_VIDE = { nomComplet: '', identifiant: '', motDePasse: '', pin: '' };

export function CarteCollaborateurs({ afficher }: { afficher: Afficher }) {
  const shell = useShell();
  const { rechargerComptes } = shell;
  const [champs, setChamps] = useState(SAISIE_VIDE);
  const [role, setRole] = useState<SaisieCollaborateur['role']>('operateur');
  const [telephone, setTelephone] = useState(() => `${rechercherPays(shell.structure.paysCode).indicatif} `);
  const [reseau, setReseau] = useState('Wi-Fi Équipe');
  const [code, setCode] = useState('');
  const [enCours, setEnCours] = useState(false);
  const enCoursRef = useRef(false);
  const invitation = useSyncExternalStore(abonnerInvitationAffichee, invitationAffichee);

  useEffect(() => {
    void rechargerComptes();
  }, [rechargerComptes]);

  /** Stored first; the success message only when the running server also took the change. */
  const terminer = async (message: string, aussiTirer = false) => {
    await rechargerComptes();
    const publie = await publierSiServeurActif(aussiTirer);
    afficher(publie ? message : MESSAGE_PUBLICATION_DIFFEREE, publie ? 'succes' : 'info');
  };

  const creer = async (e: FormEvent) => {
    e.preventDefault();
    if (enCoursRef.current) return;
    enCoursRef.current = true;
    setEnCours(true);
    try {
      const r = await creerCollaborateur({ ...champs, role, telephone }, shell.compte.identifiant, adresseBaseInvitation());
      if (!r.ok) {
        afficher(r.message, 'erreur');
        return;
      }
      definirInvitationAffichee(r.invitation);
      setChamps(SAISIE_VIDE);
      await terminer(messageCreation(r.invitation));
    } finally {
      enCoursRef.current = false;
      setEnCours(false);
    }
  };

  const inviter = async (compte: Compte) => {
    const r = await inviterCollaborateur(compte.id, adresseBaseInvitation());
    if (!r.ok) {
      afficher(r.message, 'erreur');
      return;
    }
    definirInvitationAffichee(r.invitation);
    await terminer(messageNouvelleInvitation(r.invitation));
  };

  const basculer = async (compte: Compte) => {
    const r = await basculerActivation(compte.id, shell.compte.identifiant);
    if (!r.ok) {
      afficher(r.message, 'erreur');
      return;
    }
    await terminer(messageActivation(r.compte), true);
  };

  const verifier = async (e: FormEvent) => {
    e.preventDefault();
    const r = await validerCodeInvitation(code);
    if (!r.ok) {
      afficher(r.message, 'erreur');
      return;
    }
    setCode('');
    await terminer(r.message);
  };

  const champ = (cle: keyof typeof SAISIE_VIDE) => ({
    value: champs[cle],
    onChange: (e: { target: { value: string } }) =>
      setChamps((avant) => ({ ...avant, [cle]: cle === 'pin' ? filtrerSixChiffres(e.target.value) : e.target.value })),
  });

  return (
    <section className="kovali-carte kovali-carte-collaborateurs">
      <h3 className="kovali-titre-carte">Créer un collaborateur &amp; générer son invitation (15 min)</h3>
      <form className="kovali-formulaire-collaborateur" onSubmit={(e) => void creer(e)} noValidate>
        <label className="kovali-acces-champ">
          Nom complet *
          <input data-testid="collab-nom" autoComplete="off" {...champ('nomComplet')} />
        </label>
        <label className="kovali-acces-champ">
          Identifiant *
          <input data-testid="collab-id" autoComplete="off" autoCapitalize="none" {...champ('identifiant')} />
        </label>
        <label className="kovali-acces-champ">
          Mot de passe *
          <input data-testid="collab-mdp" type="password" autoComplete="new-password" placeholder="6 caractères min." {...champ('motDePasse')} />
        </label>
        <label className="kovali-acces-champ">
          PIN (6 chiffres) *
          <input data-testid="collab-pin" type="password" inputMode="numeric" pattern="[0-9]*" maxLength={6} autoComplete="new-password" {...champ('pin')} />
        </label>
        <label className="kovali-acces-champ">
          Rôle
          <select data-testid="collab-role" value={role} onChange={(e) => setRole(e.target.value as SaisieCollaborateur['role'])}>
            {ROLES_COLLABORATEUR.map((r) => (
              <option key={r.role} value={r.role}>
                {r.libelle}
              </option>
            ))}
          </select>
        </label>
        <label className="kovali-acces-champ">
          N° WhatsApp
          <input data-testid="collab-whatsapp" type="tel" value={telephone} onChange={(e) => setTelephone(e.target.value)} />
        </label>
        <label className="kovali-acces-champ">
          Nom Wi-Fi
          <input data-testid="collab-wifi" value={reseau} onChange={(e) => setReseau(e.target.value)} />
        </label>
        <button type="submit" className="kovali-bouton kovali-bouton-principal" data-testid="btn-creer-collab" disabled={enCours}>
          Créer collaborateur &amp; invitation 15 min
        </button>
      </form>

      {invitation && <BlocInvitation invitation={invitation} reseau={reseau} afficher={afficher} />}

      <form className="kovali-verification-invitation" onSubmit={(e) => void verifier(e)} noValidate>
        <h4>Vérifier un code d'invitation (15 minutes)</h4>
        <input
          data-testid="input-rejoindre-code"
          inputMode="numeric"
          pattern="[0-9]*"
          maxLength={6}
          placeholder="Code à 6 chiffres"
          value={code}
          onChange={(e) => setCode(filtrerSixChiffres(e.target.value))}
        />
        <button type="submit" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-valider-code">
          Valider l'invitation
        </button>
      </form>

      <TableauDefilant libelle="Comptes de cet appareil">
        <table className="kovali-table kovali-tableau-empile" data-testid="table-comptes">
          <thead>
            <tr>
              <th>Identifiant</th>
              <th>Nom</th>
              <th>Rôle</th>
              <th>Premier accès</th>
              <th>Statut</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {[...shell.comptesUtilisateurs]
              .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
              .map((c) => (
                <LigneCompte key={c.id} compte={c} inviter={() => void inviter(c)} basculer={() => void basculer(c)} />
              ))}
          </tbody>
        </table>
      </TableauDefilant>
    </section>
  );
}

function Badge({ couleur, children }: { couleur: 'vert' | 'orange' | 'rouge'; children: string }) {
  return <span className={`kovali-badge kovali-badge-${couleur}`}>{children}</span>;
}

function LigneCompte({ compte, inviter, basculer }: { compte: Compte; inviter: () => void; basculer: () => void }) {
  const proprietaire = compte.role === ROLE_PROPRIETAIRE;
  const actif = estActif(compte);
  return (
    <tr data-testid={`ligne-compte-${compte.identifiant}`}>
      <td data-libelle="Identifiant">{compte.identifiant}</td>
      <td data-libelle="Nom">{compte.nom_complet}</td>
      <td data-libelle="Rôle">{libelleRole(compte.role)}</td>
      <td data-libelle="Premier accès">
        {proprietaire ? '—' : compte.premier_acces === true ? <Badge couleur="orange">À personnaliser</Badge> : <Badge couleur="vert">Personnalisé</Badge>}
      </td>
      <td data-libelle="Statut">{actif ? <Badge couleur="vert">Actif</Badge> : <Badge couleur="rouge">Révoqué</Badge>}</td>
      <td data-libelle="Actions">
        {proprietaire ? (
          <span className="kovali-discret">Maître</span>
        ) : (
          <span className="kovali-rangee-boutons">
            {actif && (
              <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid={`btn-inviter-${compte.identifiant}`} onClick={inviter}>
                Inviter (15 min)
              </button>
            )}
            {actif ? (
              <button type="button" className="kovali-bouton kovali-bouton-danger" data-testid={`btn-revoquer-${compte.identifiant}`} onClick={basculer}>
                Révoquer
              </button>
            ) : (
              <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid={`btn-reactiver-${compte.identifiant}`} onClick={basculer}>
                Réactiver
              </button>
            )}
          </span>
        )}
      </td>
    </tr>
  );
}
