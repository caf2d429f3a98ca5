// Automatic backups, set up once: the passphrase makes a key pair whose secret half is kept only
// wrapped under it, and the folders that receive each backup. After that nothing is asked again.
import { useState, type FormEvent } from 'react';
import { lireVueSauvegardeAuto } from '../../sauvegarde-auto/etat';
import { demanderSauvegardeAuto } from '../../sauvegarde-auto/declencheurs';
import { hoteSauvegardesAuto, type DossierAuto } from '../../sauvegarde-auto/hote';
import { memoriserPaireScellement } from '../../sauvegarde-auto/service';
import { creerPaireScellement } from '../../store/sauvegarde/scellee';
import { Icone } from '../shell/Icone';
import { erreurPhrases } from './DialogueSauvegarde';
import { useApresSauvegardeAuto } from './useApresSauvegardeAuto';

type Signaler = (message: string, erreur?: boolean) => void;

const hote = hoteSauvegardesAuto();
const lireVue = () => lireVueSauvegardeAuto(Date.now());
const lireDossiers = () => hote.dossiers();

export const MESSAGES_CARTE_AUTO = {
  activees: 'Sauvegardes automatiques activées : une première sauvegarde est en cours d\'écriture.',
  dossierAjoute: (libelle: string) => `Le dossier « ${libelle} » recevra les prochaines sauvegardes automatiques.`,
  dossierRetire: (libelle: string) => `Le dossier « ${libelle} » ne recevra plus de sauvegardes automatiques (les fichiers déjà écrits y restent).`,
} as const;

function Activation({ signaler, relire }: { signaler: Signaler; relire: () => void }) {
  const [phrase, setPhrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);

  const activer = async (e: FormEvent) => {
    e.preventDefault();
    const refus = erreurPhrases('export', phrase, confirmation);
    if (refus) return setErreur(refus);
    setOccupe(true);
    const paire = await creerPaireScellement(phrase);
    const garde = paire.ok ? await memoriserPaireScellement(paire.valeur) : paire;
    setOccupe(false);
    if (!garde.ok) return setErreur(garde.message);
    setPhrase('');
    setConfirmation('');
    setErreur('');
    signaler(MESSAGES_CARTE_AUTO.activees);
    relire();
    demanderSauvegardeAuto('configuration');
  };

  return (
    <form className="kovali-reglages" onSubmit={(e) => void activer(e)} data-testid="form-activer-sauvegardes-auto">
      <p className="kovali-discret">
        Choisissez une phrase secrète une seule fois : chaque sauvegarde automatique s'écrit ensuite sans rien vous demander, et ce fichier
        avec cette phrase suffit à tout restaurer sur un autre ordinateur. La phrase n'est enregistrée nulle part : notez-la en lieu sûr.
      </p>
      <label className="kovali-champ">
        <span className="kovali-libelle">Phrase secrète *</span>
        <input className="kovali-saisie" type="password" autoComplete="new-password" placeholder="6 caractères minimum" value={phrase}
          data-testid="input-phrase-auto" onChange={(e) => setPhrase(e.target.value)} />
      </label>
      <label className="kovali-champ">
        <span className="kovali-libelle">Confirmer la phrase secrète *</span>
        <input className="kovali-saisie" type="password" autoComplete="new-password" value={confirmation}
          data-testid="input-phrase-auto-confirmation" onChange={(e) => setConfirmation(e.target.value)} />
      </label>
      {erreur && (
        <p className="kovali-erreur" role="alert" data-testid="erreur-sauvegardes-auto">
          {erreur}
        </p>
      )}
      <div className="kovali-rangee-boutons">
        <button type="submit" className="kovali-bouton kovali-bouton-principal" disabled={occupe} data-testid="btn-activer-sauvegardes-auto">
          <Icone nom="cle" /> {occupe ? 'Préparation de la clé…' : 'Activer les sauvegardes automatiques'}
        </button>
      </div>
    </form>
  );
}

function Dossiers({ dossiers, signaler, relire }: { dossiers: readonly DossierAuto[]; signaler: Signaler; relire: () => void }) {
  const [chemin, setChemin] = useState('');
  const [libelle, setLibelle] = useState('');

  const ajouter = async (e: FormEvent) => {
    e.preventDefault();
    const r = await hote.ajouterDossier(chemin.trim(), libelle.trim());
    if (!r.ok) return signaler(r.message, true);
    setChemin('');
    setLibelle('');
    signaler(MESSAGES_CARTE_AUTO.dossierAjoute(r.valeur.libelle));
    relire();
  };
  const retirer = async (d: DossierAuto) => {
    const r = await hote.retirerDossier(d.chemin);
    if (!r.ok) return signaler(r.message, true);
    signaler(MESSAGES_CARTE_AUTO.dossierRetire(d.libelle));
    relire();
  };

  return (
    <>
      <ul className="kovali-liste-dossiers" data-testid="dossiers-sauvegarde-auto">
        {dossiers.map((d) => (
          <li key={d.chemin} data-testid="dossier-sauvegarde-auto">
            <strong>{d.libelle}</strong> <span className="kovali-discret">{d.chemin}</span>{' '}
            {!d.defaut && (
              <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => void retirer(d)} aria-label={`Retirer le dossier ${d.libelle}`}>
                <Icone nom="supprimer" taille={16} /> Retirer
              </button>
            )}
          </li>
        ))}
      </ul>
      <form className="kovali-reglages" onSubmit={(e) => void ajouter(e)}>
        <label className="kovali-champ">
          <span className="kovali-libelle">Autre dossier (clé USB, dossier synchronisé) : chemin complet</span>
          <input className="kovali-saisie" value={chemin} placeholder="/media/cle/KOVALI" data-testid="input-chemin-dossier-auto" onChange={(e) => setChemin(e.target.value)} />
        </label>
        <label className="kovali-champ">
          <span className="kovali-libelle">Nom affiché</span>
          <input className="kovali-saisie" value={libelle} placeholder="clé USB" data-testid="input-libelle-dossier-auto" onChange={(e) => setLibelle(e.target.value)} />
        </label>
        <div className="kovali-rangee-boutons">
          <button type="submit" className="kovali-bouton kovali-bouton-secondaire" disabled={chemin.trim() === ''} data-testid="btn-ajouter-dossier-auto">
            <Icone nom="plus" /> Ajouter ce dossier
          </button>
        </div>
      </form>
    </>
  );
}

export function CarteSauvegardesAuto({ signaler }: { signaler: Signaler }) {
  const [vue, relireVue] = useApresSauvegardeAuto(lireVue);
  const [dossiers, relireDossiers] = useApresSauvegardeAuto(lireDossiers);
  const relire = () => {
    relireVue();
    relireDossiers();
  };

  return (
    <section className="kovali-carte" id="rubrique-sauvegardes-auto" aria-labelledby="titre-sauvegardes-auto" data-testid="carte-sauvegardes-auto">
      <h2 className="kovali-titre-carte" id="titre-sauvegardes-auto">
        Sauvegardes automatiques
      </h2>
      {vue?.affiche && (
        <p className={`kovali-note-sauvegarde${vue.affiche.avertissement ? ' kovali-note-alerte' : ''}`} data-testid="etat-sauvegarde-auto">
          <Icone nom={vue.affiche.avertissement ? 'alerte' : 'valider'} taille={18} /> {vue.affiche.texte}
        </p>
      )}
      {vue && vue.echecs.length > 0 && (
        <ul className="kovali-note-sauvegarde kovali-note-alerte" data-testid="echecs-sauvegarde-auto">
          {vue.echecs.map((e) => (
            <li key={e.libelle}>
              Dernière tentative non écrite dans « {e.libelle} » : {e.message}
            </li>
          ))}
        </ul>
      )}
      {vue && !vue.configuree && <Activation signaler={signaler} relire={relire} />}
      {dossiers && !dossiers.ok && <p className="kovali-discret">{dossiers.message}</p>}
      {dossiers?.ok && <Dossiers dossiers={dossiers.valeur} signaler={signaler} relire={relire} />}
    </section>
  );
}
