// First start of the owner's device: the owner account and the organisation profile, in two steps.
import { useRef, useState, type FormEvent } from 'react';
import { filtrerSixChiffres } from '../../access/compte';
import {
  construireStructure,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  validerPremierDemarrage,
  type BrouillonPremierDemarrage,
} from '../../access/premier-demarrage';
import { creerProprietaire } from '../../access/proprietaire';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { fusionnerStructure } from '../../profil/structure';
import { libellePays, rechercherPays, TABLE_PAYS } from '../../profil/pays';
import { useShell } from '../shell/contexte';
import './comptes.css';

export function PremierDemarrage() {
  const shell = useShell();
  const [brouillon, setBrouillon] = useState<BrouillonPremierDemarrage>(() => lireBrouillon());
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  // The state flag alone would let a double click through before the next render.
  const enCoursRef = useRef(false);

  const changer = (partiel: Partial<BrouillonPremierDemarrage>) => {
    setBrouillon((avant) => {
      const suivant = { ...avant, ...partiel };
      ecrireBrouillon(suivant);
      return suivant;
    });
  };

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (enCoursRef.current) return;
    const valide = validerPremierDemarrage(brouillon.identifiant, pin);
    if (!valide.ok) {
      setErreur(valide.message);
      return;
    }
    setErreur('');
    const structure = construireStructure(brouillon, rechercherPays(brouillon.paysCode));
    enCoursRef.current = true;
    setEnCours(true);
    try {
      const r = await creerProprietaire(brouillon.identifiant.trim(), pin, structure);
      if (!r.ok) {
        setErreur(r.message);
        return;
      }
      shell.definirStructure(fusionnerStructure(structure));
      shell.ouvrirSession(r.compte);
      void shell.recompter();
      effacerBrouillon();
    } finally {
      enCoursRef.current = false;
      setEnCours(false);
    }
  };

  const etape = brouillon.etape;
  return (
    <form className="kovali-carte kovali-carte-acces kovali-premier-demarrage" data-testid="ecran-premier-demarrage" onSubmit={(e) => void soumettre(e)} noValidate>
      <h2>{DESCRIPTEUR_APPLICATION.nom}</h2>
      <p className="kovali-discret">Initialisation de l'appareil maître</p>

      {etape === 1 ? (
        <>
          <label className="kovali-acces-champ">
            Identifiant du Propriétaire *
            <input
              data-testid="champ-identifiant"
              value={brouillon.identifiant}
              autoComplete="username"
              onChange={(e) => changer({ identifiant: e.target.value })}
            />
          </label>
          <label className="kovali-acces-champ">
            Code PIN personnel (6 chiffres) *
            <input
              data-testid="champ-pin"
              type="password"
              inputMode="numeric"
              pattern="[0-9]*"
              maxLength={6}
              autoComplete="new-password"
              value={pin}
              onChange={(e) => setPin(filtrerSixChiffres(e.target.value))}
            />
          </label>
          <label className="kovali-acces-champ">
            Pays et devise (CFA / RDC hors ligne) *
            <select data-testid="champ-pays" value={brouillon.paysCode} onChange={(e) => changer({ paysCode: e.target.value })}>
              {TABLE_PAYS.map((p) => (
                <option key={p.code} value={p.code}>
                  {libellePays(p)}
                </option>
              ))}
            </select>
          </label>
        </>
      ) : (
        <>
          <div className="kovali-acces-ligne">
            <label className="kovali-acces-champ" style={{ flex: '65 1 0' }}>
              Nom de votre structure
              <input data-testid="champ-structure" value={brouillon.nomOrganisme} onChange={(e) => changer({ nomOrganisme: e.target.value })} />
            </label>
            <label className="kovali-acces-champ" style={{ flex: '35 1 0' }}>
              Ville de signature
              <input data-testid="champ-ville" value={brouillon.villeSignature} onChange={(e) => changer({ villeSignature: e.target.value })} />
            </label>
          </div>
          <div className="kovali-acces-ligne">
            <label className="kovali-acces-champ" style={{ flex: '60 1 0' }}>
              Nom complet du signataire
              <input data-testid="champ-signataire" value={brouillon.signataireNom} onChange={(e) => changer({ signataireNom: e.target.value })} />
            </label>
            <label className="kovali-acces-champ" style={{ flex: '40 1 0' }}>
              Fonction du signataire
              <input data-testid="champ-fonction" value={brouillon.signataireFonction} onChange={(e) => changer({ signataireFonction: e.target.value })} />
            </label>
          </div>
        </>
      )}

      <p className="kovali-acces-erreur" role="alert" data-testid="erreur-premier-demarrage">
        {erreur}
      </p>

      <div className="kovali-acces-boutons">
        {etape === 1 ? (
          <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="bouton-etape-suivante" onClick={() => changer({ etape: 2 })}>
            Configurer ma structure
          </button>
        ) : (
          <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="bouton-etape-precedente" onClick={() => changer({ etape: 1 })}>
            Précédent
          </button>
        )}
        <button type="submit" className="kovali-bouton kovali-bouton-principal" data-testid="bouton-creer-proprietaire" disabled={enCours}>
          Créer le compte et démarrer
        </button>
      </div>
    </form>
  );
}
