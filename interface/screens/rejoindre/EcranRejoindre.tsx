// The collaborator's join and sign-in screen, shown on a phone until a collaborator is signed in.
import { useRef, useState, type FormEvent } from 'react';
import { filtrerSixChiffres } from '../../access/compte';
import logoApplication from '../../assets/logos/application.svg';
import { LOGO_EDITEUR } from '../../assets/logos/editeur';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { COMPTE_INCONNU, type CompteConnu, type SaisieConnexion } from '../../team/connexion';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import '../comptes/comptes.css';
import './rejoindre.css';

type Onglet = 'invitation' | 'directe';

const SAISIE_VIDE: SaisieConnexion = {
  identifiant: '',
  motDePasse: '',
  pin: '',
  nouveauMdp: '',
  confirmationMdp: '',
  nouveauPin: '',
  confirmationPin: '',
};

/** The code in the address, as the field would have kept it while typed. */
export function codeDepuisAdresse(invite: string): string {
  return invite.replace(/[^0-9]/g, '').slice(0, 6);
}

interface ChampPinProps {
  readonly testid: string;
  readonly libelle: string;
  readonly valeur: string;
  readonly changer: (v: string) => void;
  readonly autoComplete: string;
}

function ChampPin({ testid, libelle, valeur, changer, autoComplete }: ChampPinProps) {
  return (
    <label className="kovali-acces-champ">
      {libelle}
      <input
        data-testid={testid}
        type="password"
        inputMode="numeric"
        pattern="[0-9]*"
        maxLength={6}
        placeholder="••••••"
        autoComplete={autoComplete}
        value={valeur}
        onChange={(e) => changer(filtrerSixChiffres(e.target.value))}
      />
    </label>
  );
}

export function EcranRejoindre() {
  const shell = useShell();
  const collaborateur = shell.collaborateur;
  const info = shell.mode.type === 'collaborateur' ? shell.mode.info : null;
  const invite = shell.mode.type === 'collaborateur' ? shell.mode.codeInvitation : '';
  const [onglet, setOnglet] = useState<Onglet>('invitation');
  // Back here after the session ended (revoked, signed out): the address's code was used already.
  const [code, setCode] = useState(() => {
    const deLAdresse = codeDepuisAdresse(invite);
    return collaborateur?.session.codeUtilise(deLAdresse) ? '' : deLAdresse;
  });
  const [connu, setConnu] = useState<CompteConnu>(COMPTE_INCONNU);
  const [saisie, setSaisie] = useState<SaisieConnexion>(SAISIE_VIDE);
  const [infoLigne, setInfoLigne] = useState('');
  const [erreur, setErreur] = useState(() => collaborateur?.etat.messageAcces ?? '');
  const [occupe, setOccupe] = useState(false);
  const occupeRef = useRef(false);

  if (!collaborateur) return null;
  const { session } = collaborateur;
  const nomServeur = info?.structure_nom?.trim() ? info.structure_nom : null;

  const changerOnglet = (suivant: Onglet) => {
    setErreur('');
    setOnglet(suivant);
    if (suivant === 'directe') setConnu({ ...COMPTE_INCONNU, identifiant: saisie.identifiant });
  };

  const changer = (champ: keyof SaisieConnexion, valeur: string) => setSaisie((s) => ({ ...s, [champ]: valeur }));

  /** One request at a time: a second tap while busy does nothing. */
  const occuper = async (travail: () => Promise<void>) => {
    if (occupeRef.current) return;
    occupeRef.current = true;
    setOccupe(true);
    try {
      await travail();
    } finally {
      occupeRef.current = false;
      setOccupe(false);
    }
  };

  const verifierCode = (e: FormEvent) => {
    e.preventDefault();
    void occuper(async () => {
      setErreur('');
      setInfoLigne('');
      const r = await session.rejoindre(code);
      if (!r.ok) return setErreur(r.message);
      setConnu(r.connu);
      setSaisie({ ...SAISIE_VIDE, identifiant: r.connu.identifiant });
      setInfoLigne(r.info);
      setOnglet('directe');
    });
  };

  const seConnecter = (e: FormEvent) => {
    e.preventDefault();
    void occuper(async () => {
      setErreur('');
      const r = await session.connecter(connu, saisie);
      if (r.type === 'ok') {
        setInfoLigne('');
        return;
      }
      setConnu(r.connu);
      setErreur(r.message);
    });
  };

  const premierAcces = connu.premierAcces;
  const codeTenu = connu.codeValide !== '';

  return (
    <div className="kovali-carte kovali-carte-acces kovali-rejoindre" data-testid="ecran-rejoindre-equipe">
      <div className="kovali-connexion-marque">
        <img src={logoApplication} alt="" width={48} height={48} />
        <img src={LOGO_EDITEUR} alt="KOVALI" width={64} height={32} />
      </div>
      <h2 className="kovali-rejoindre-titre">{onglet === 'invitation' ? "Rejoindre l'équipe" : 'Connexion collaborateur'}</h2>
      <p className="kovali-discret">
        {info?.app_nom || DESCRIPTEUR_APPLICATION.nom}
        {' · '}
        {nomServeur ?? "Réseau Wi-Fi local de l'équipe"}
      </p>

      <div className="kovali-onglets-rejoindre" role="tablist">
        <button
          type="button"
          role="tab"
          aria-selected={onglet === 'invitation'}
          className={`kovali-onglet-rejoindre${onglet === 'invitation' ? ' kovali-actif' : ''}`}
          data-testid="onglet-rejoindre-invite"
          onClick={() => changerOnglet('invitation')}
        >
          Code d'invitation (15 min)
        </button>
        <button
          type="button"
          role="tab"
          aria-selected={onglet === 'directe'}
          className={`kovali-onglet-rejoindre${onglet === 'directe' ? ' kovali-actif' : ''}`}
          data-testid="onglet-connexion-directe"
          onClick={() => changerOnglet('directe')}
        >
          Connexion directe
        </button>
      </div>

      <p className="kovali-rejoindre-info" role="status" data-testid="info-rejoindre">
        {infoLigne}
      </p>
      <p className="kovali-acces-erreur" role="alert" data-testid="erreur-rejoindre">
        {erreur}
      </p>

      {onglet === 'invitation' ? (
        <form data-testid="form-rejoindre-code" onSubmit={verifierCode} noValidate>
          <p className="kovali-discret kovali-rejoindre-consigne">
            Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de l'appareil maître.
          </p>
          <label className="kovali-acces-champ">
            Code d'invitation à 6 chiffres *
            <input
              data-testid="wifi-input-code"
              className="kovali-code-invitation"
              inputMode="numeric"
              pattern="[0-9]*"
              maxLength={6}
              placeholder="000000"
              autoComplete="one-time-code"
              value={code}
              onChange={(e) => setCode(filtrerSixChiffres(e.target.value))}
            />
          </label>
          <button type="submit" className="kovali-bouton kovali-bouton-principal kovali-bouton-large" data-testid="btn-verifier-invitation-wifi" disabled={occupe}>
            <Icone nom="valider" /> {occupe ? 'Vérification en cours...' : "Valider le code d'invitation"}
          </button>
        </form>
      ) : (
        <form data-testid="form-connexion-collaborateur" onSubmit={seConnecter} noValidate>
          {connu.nom !== '' && (
            <p className="kovali-rejoindre-collaborateur">
              Collaborateur : <strong>{connu.nom}</strong>
            </p>
          )}
          <label className="kovali-acces-champ">
            Identifiant collaborateur *
            <input
              data-testid="wifi-login-identifiant"
              autoComplete="username"
              autoCapitalize="none"
              readOnly={codeTenu}
              value={saisie.identifiant}
              onChange={(e) => {
                changer('identifiant', e.target.value);
                setConnu((c) => ({ ...c, sel: null }));
              }}
            />
          </label>
          {connu.aMotDePasse && (
            <label className="kovali-acces-champ">
              {premierAcces ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *'}
              <input
                data-testid="wifi-login-mdp"
                type="password"
                autoComplete="current-password"
                value={saisie.motDePasse}
                onChange={(e) => changer('motDePasse', e.target.value)}
              />
            </label>
          )}
          <ChampPin
            testid="wifi-login-pin"
            libelle={premierAcces ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *'}
            valeur={saisie.pin}
            changer={(v) => changer('pin', v)}
            autoComplete="current-password"
          />
          {premierAcces && (
            <fieldset className="kovali-bloc-premier-acces" data-testid="bloc-personnalisation-premier-acces">
              <legend>Premier accès — Personnalisation obligatoire</legend>
              <label className="kovali-acces-champ">
                Nouveau mot de passe personnel (6+ car.) *
                <input
                  data-testid="wifi-new-mdp"
                  type="password"
                  autoComplete="new-password"
                  value={saisie.nouveauMdp}
                  onChange={(e) => changer('nouveauMdp', e.target.value)}
                />
              </label>
              <label className="kovali-acces-champ">
                Confirmer le nouveau mot de passe *
                <input
                  data-testid="wifi-new-mdp-confirm"
                  type="password"
                  autoComplete="new-password"
                  value={saisie.confirmationMdp}
                  onChange={(e) => changer('confirmationMdp', e.target.value)}
                />
              </label>
              <ChampPin testid="wifi-new-pin" libelle="Nouveau PIN (6 chiffres) *" valeur={saisie.nouveauPin} changer={(v) => changer('nouveauPin', v)} autoComplete="new-password" />
              <ChampPin
                testid="wifi-new-pin-confirm"
                libelle="Confirmer le nouveau PIN *"
                valeur={saisie.confirmationPin}
                changer={(v) => changer('confirmationPin', v)}
                autoComplete="new-password"
              />
            </fieldset>
          )}
          <button type="submit" className="kovali-bouton kovali-bouton-principal kovali-bouton-large" data-testid="btn-connexion-collaborateur-wifi" disabled={occupe}>
            <Icone nom="connexion" />{' '}
            {occupe ? 'Authentification sécurisée...' : premierAcces ? "Enregistrer mes accès et ouvrir l'application" : "Se connecter à l'équipe"}
          </button>
        </form>
      )}
    </div>
  );
}
