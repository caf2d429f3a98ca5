// The lock screen, which is also the sign-in screen of the owner's device.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { filtrerSixChiffres } from '../../access/compte';
import { comptesActifs, etatSaisiePin, identifiantInitial, verifierDeverrouillage } from '../../access/deverrouillage';
import { raisonAffichee } from '../../access/session';
import logoApplication from '../../assets/logos/application.svg';
import { LOGO_EDITEUR } from '../../assets/logos/editeur';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import './comptes.css';

export function EcranConnexion() {
  const shell = useShell();
  const comptes = shell.comptesUtilisateurs;
  const actifs = comptesActifs(comptes);
  const enListe = actifs.length > 1;
  const [saisieCompte, setSaisieCompte] = useState(() => identifiantInitial(comptes));
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const occupeRef = useRef(false);
  const { rechargerComptes } = shell;

  // Accounts may have changed while locked (the team console keeps applying changes).
  useEffect(() => {
    void rechargerComptes();
  }, [rechargerComptes]);

  useEffect(() => {
    setSaisieCompte((avant) => (avant === '' ? identifiantInitial(comptes) : avant));
  }, [comptes]);

  // A list offers active accounts only: a value that left it falls back to the first one.
  const compteChoisi =
    enListe && !actifs.some((c) => c.identifiant === saisieCompte) ? (actifs[0]?.identifiant ?? '') : saisieCompte;

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupeRef.current) return;
    occupeRef.current = true;
    try {
      const r = await verifierDeverrouillage(comptes, compteChoisi, pin, { avantDerivation: () => setOccupe(true) });
      if (!r.ok) {
        setErreur(r.message);
        if (r.viderPin) setPin('');
        return;
      }
      setErreur('');
      shell.ouvrirSession(r.compte);
    } catch {
      setErreur('Vérification du code PIN impossible sur cet appareil.');
    } finally {
      occupeRef.current = false;
      setOccupe(false);
    }
  };

  const changerCompte = (valeur: string) => {
    setSaisieCompte(valeur);
    if (erreur) setErreur('');
  };
  const changerPin = (valeur: string) => {
    setPin(filtrerSixChiffres(valeur));
    if (erreur) setErreur('');
  };

  return (
    <form className="kovali-carte kovali-carte-acces kovali-connexion" data-testid="ecran-connexion" onSubmit={(e) => void soumettre(e)} noValidate>
      <div className="kovali-connexion-marque">
        <img src={logoApplication} alt="" width={48} height={48} />
        <img src={LOGO_EDITEUR} alt="KOVALI" width={64} height={32} />
      </div>
      <h2 className="kovali-connexion-nom">{DESCRIPTEUR_APPLICATION.nom}</h2>
      <p className="kovali-discret" data-testid="raison-verrouillage">
        {raisonAffichee(shell.raisonVerrouillage)}
      </p>

      <label className="kovali-acces-champ">
        Compte *
        {enListe ? (
          <select data-testid="login-identifiant" value={compteChoisi} onChange={(e) => changerCompte(e.target.value)}>
            {actifs.map((c) => (
              <option key={c.id} value={c.identifiant}>
                {`${c.nom_complet} (${c.identifiant})`}
              </option>
            ))}
          </select>
        ) : (
          <input data-testid="login-identifiant" value={saisieCompte} autoComplete="username" onChange={(e) => changerCompte(e.target.value)} />
        )}
      </label>

      <label className="kovali-acces-champ">
        Code PIN (6 chiffres) *
        <input
          data-testid="login-pin"
          type="password"
          inputMode="numeric"
          pattern="[0-9]*"
          maxLength={6}
          placeholder="••••••"
          autoComplete="current-password"
          value={pin}
          onChange={(e) => changerPin(e.target.value)}
        />
      </label>
      <div className="kovali-points-pin" aria-hidden="true">
        {Array.from({ length: 6 }, (_, i) => (
          <span key={i} className={`kovali-point-pin${i < pin.length ? ' rempli' : ''}`} />
        ))}
      </div>
      <p className="kovali-discret" data-testid="etat-pin">
        {etatSaisiePin(pin, occupe)}
      </p>

      <p className="kovali-acces-erreur" role="alert" data-testid="erreur-connexion">
        {erreur}
      </p>

      <button type="submit" className="kovali-bouton kovali-bouton-principal kovali-bouton-large" data-testid="bouton-deverrouiller" disabled={occupe}>
        <Icone nom="cadenas" /> {occupe ? 'Vérification...' : "Déverrouiller l'application"}
      </button>
    </form>
  );
}
