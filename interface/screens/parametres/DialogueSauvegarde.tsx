// The backup dialog: a passphrase (typed twice for an export, shown on request), then the export, or
// the restore with its preview of what the file holds beside what the device holds, and a second
// confirmation before newer data is replaced. A restore that fails after the preview can be tried
// again from it: the file stays decrypted, so the passphrase is not asked nor the key derived again.
import { demanderSauvegardeAuto } from '../../sauvegarde-auto/declencheurs';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { ITERATIONS_DERIVATION } from '../../access/derivation';
import { enregistrerFichier } from '../../host';
import { fusionnerStructure } from '../../profil/structure';
import {
  appliquerRestauration,
  exporterSauvegarde,
  instantLisible,
  longueurPhrase,
  LONGUEUR_MIN_PHRASE,
  MESSAGES_SAUVEGARDE,
  ouvrirSauvegarde,
  type ApercuRestauration,
  type ContenuSauvegarde,
  type EtapeSauvegarde,
} from '../../store/sauvegarde';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { TableauDefilant } from '../shell/TableauDefilant';

export type SensSauvegarde = 'export' | 'restauration';

const ITERATIONS_LISIBLES = ITERATIONS_DERIVATION.toLocaleString('fr-FR').replace(/\s/g, ' ');

const TEXTES_ETAPES: Readonly<Record<EtapeSauvegarde, string>> = {
  lecture: 'Lecture des fiches de cet appareil…',
  derivation: `Dérivation de la clé (PBKDF2, ${ITERATIONS_LISIBLES} itérations) : quelques secondes…`,
  chiffrement: 'Chiffrement AES-256-GCM…',
  enregistrement: 'Enregistrement du fichier…',
  dechiffrement: 'Déchiffrement et vérification du fichier…',
  comparaison: 'Comparaison avec les données de cet appareil…',
  restauration: 'Restauration des fiches…',
};

const ETAPES: Readonly<Record<SensSauvegarde, readonly EtapeSauvegarde[]>> = {
  export: ['lecture', 'derivation', 'chiffrement', 'enregistrement'],
  restauration: ['derivation', 'dechiffrement', 'comparaison', 'restauration'],
};

type Etat =
  | { phase: 'saisie' }
  | { phase: 'travail'; etape: EtapeSauvegarde }
  | { phase: 'apercu'; contenu: ContenuSauvegarde; apercu: ApercuRestauration; confirmation: boolean; erreur: string };

const EXPLICATIONS: Readonly<Record<SensSauvegarde, string>> = {
  export:
    "Le fichier de sauvegarde contient toutes les fiches de cet appareil, fermé par une phrase secrète de votre choix. Sans elle, personne ne peut l'ouvrir, pas même vous : notez-la sur papier et gardez-la en lieu sûr. Copiez ensuite le fichier sur une clé USB ou un autre appareil.",
  restauration:
    "Tapez la phrase secrète choisie le jour de la sauvegarde. Vous verrez ce que contient le fichier avant que quoi que ce soit soit remplacé sur cet appareil.",
};

const DETAIL_TECHNIQUE = `Chiffrement AES-256-GCM, clé tirée de la phrase par PBKDF2 en ${ITERATIONS_LISIBLES} itérations.`;

/** Why the typed passphrases cannot be used, or '' when they can. */
export function erreurPhrases(sens: SensSauvegarde, phrase: string, confirmation: string): string {
  if (longueurPhrase(phrase) < LONGUEUR_MIN_PHRASE) return MESSAGES_SAUVEGARDE.phraseTropCourteDialogue;
  if (sens === 'export' && confirmation !== phrase) return MESSAGES_SAUVEGARDE.phrasesDifferentes;
  return '';
}

export interface ProprietesDialogueSauvegarde {
  sens: SensSauvegarde;
  /** The file's text, for a restore. */
  texteFichier?: string;
  fermer: () => void;
  signaler: (message: string, erreur?: boolean) => void;
  /** Told when a backup was written, with its export time. */
  surExport?: (exporteLe: string) => void;
}

function Avertissement({ apercu }: { apercu: ApercuRestauration }) {
  const phrases: string[] = [];
  if (apercu.fichierPlusAncien) {
    const derniere = instantLisible(apercu.derniereModificationAppareil ?? '');
    phrases.push(
      apercu.exporteLe
        ? `Ce fichier date du ${instantLisible(apercu.exporteLe)}, alors que cet appareil contient des modifications plus récentes (la dernière le ${derniere}) : elles seront perdues.`
        : `La date de ce fichier est inconnue, et cet appareil contient des modifications jusqu'au ${derniere} : elles pourraient être perdues.`,
    );
  }
  if (apercu.fichesRetirees > 0) {
    phrases.push(`${apercu.fichesRetirees} fiche(s) de cet appareil absente(s) du fichier seront supprimée(s).`);
  }
  return (
    <div className="kovali-info kovali-info-alerte" role="alert" data-testid="avertissement-restauration">
      <Icone nom="alerte" /> <span>{phrases.join(' ')}</span>
    </div>
  );
}

function Apercu({ apercu }: { apercu: ApercuRestauration }) {
  return (
    <div data-testid="apercu-restauration">
      <p className="kovali-discret kovali-sans-marge">
        Fichier exporté le {apercu.exporteLe ? instantLisible(apercu.exporteLe) : 'date inconnue'}.{' '}
        {apercu.derniereModificationAppareil
          ? `Dernière modification sur cet appareil : ${instantLisible(apercu.derniereModificationAppareil)}.`
          : 'Aucune fiche à remplacer sur cet appareil.'}
      </p>
      <TableauDefilant libelle="Contenu de la sauvegarde par module">
        <table className="kovali-tableau kovali-tableau-compact">
          <thead>
            <tr>
              <th scope="col">Module</th>
              <th scope="col">Dans le fichier</th>
              <th scope="col">Sur cet appareil</th>
            </tr>
          </thead>
          <tbody>
            {apercu.lignes.map((l) => (
              <tr key={l.table} data-testid={`apercu-${l.table}`}>
                <td>{l.nom}</td>
                <td>{l.fichier === null ? 'non inclus (conservé)' : l.fichier}</td>
                <td>{l.appareil}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </TableauDefilant>
    </div>
  );
}

export function DialogueSauvegarde({ sens, texteFichier = '', fermer, signaler, surExport }: ProprietesDialogueSauvegarde) {
  const shell = useShell();
  const [phrase, setPhrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [phraseVisible, setPhraseVisible] = useState(false);
  const [erreur, setErreur] = useState('');
  const [etat, setEtat] = useState<Etat>({ phase: 'saisie' });
  const champ = useRef<HTMLInputElement>(null);
  const occupe = etat.phase === 'travail';
  // The back action closes the dialog, except while work runs.
  const ouvert = useRef({ occupe, fermer });
  ouvert.current = { occupe, fermer };

  useEffect(() => champ.current?.focus(), []);
  useEffect(
    () =>
      shell.enregistrerEtapeRetour('sauvegarde', {
        estOuvert: () => true,
        fermer: () => {
          if (!ouvert.current.occupe) ouvert.current.fermer();
        },
      }),
    [shell],
  );

  const surEtape = (etape: EtapeSauvegarde) => setEtat({ phase: 'travail', etape });

  const exporter = async () => {
    const r = await exporterSauvegarde(phrase, { structure: shell.structure, services: { enregistrerFichier }, surEtape });
    if (r.ok) {
      surExport?.(r.exporteLe);
      fermer();
      signaler(r.message);
    } else if (r.dialogueOuvert) {
      setEtat({ phase: 'saisie' });
      setErreur(r.message || MESSAGES_SAUVEGARDE.echecSauvegarde);
    } else {
      fermer();
      signaler(r.message, true);
    }
  };

  const ouvrir = async () => {
    const r = await ouvrirSauvegarde(texteFichier, phrase, { surEtape });
    if (!r.ok) {
      setEtat({ phase: 'saisie' });
      setErreur(r.message);
      return;
    }
    setEtat({ phase: 'apercu', contenu: r.valeur.contenu, apercu: r.valeur.apercu, confirmation: false, erreur: '' });
  };

  const restaurer = async (apercu: Extract<Etat, { phase: 'apercu' }>) => {
    surEtape('restauration');
    const r = await appliquerRestauration(apercu.contenu, shell.compte.identifiant);
    if (!r.ok) {
      // Back to the preview with the decrypted content: "Restaurer" tries again without the passphrase.
      setEtat({ ...apercu, erreur: r.message });
      return;
    }
    if (r.valeur.bilan.structure) shell.definirStructure(fusionnerStructure(r.valeur.bilan.structure));
    shell.signalerDonneesModifiees();
    demanderSauvegardeAuto('restauration');
    fermer();
    signaler(r.valeur.message);
  };

  const soumettre = (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    const refus = erreurPhrases(sens, phrase, confirmation);
    setErreur(refus);
    if (refus !== '') return;
    void (sens === 'export' ? exporter() : ouvrir());
  };

  const confirmer = () => {
    if (etat.phase !== 'apercu') return;
    if (etat.apercu.confirmationRenforcee && !etat.confirmation) setEtat({ ...etat, confirmation: true });
    else void restaurer(etat);
  };

  const etapes = ETAPES[sens];
  return (
    <div className="kovali-fond kovali-fond-modal">
      <div className="kovali-dialogue kovali-dialogue-sauvegarde" role="dialog" aria-modal="true" aria-label="Sauvegarde chiffrée AES-256-GCM" data-testid="modal-sauvegarde">
        <h2 className="kovali-titre-carte">
          <Icone nom={sens === 'export' ? 'cle' : 'importer'} />
          {sens === 'export' ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}
        </h2>
        {etat.phase === 'apercu' ? (
          <>
            <Apercu apercu={etat.apercu} />
            {etat.apercu.confirmationRenforcee && <Avertissement apercu={etat.apercu} />}
            {etat.confirmation && (
              <p className="kovali-texte-confirmation" data-testid="seconde-confirmation">
                Confirmez-vous le remplacement des données de cet appareil par celles du fichier ?
              </p>
            )}
            <p className="kovali-ligne-erreur" role="alert" data-testid="erreur-sauvegarde">
              {etat.erreur}
            </p>
            <div className="kovali-rangee-boutons kovali-rangee-fin">
              <button type="button" className="kovali-bouton kovali-bouton-secondaire" onClick={fermer}>
                Annuler
              </button>
              {etat.confirmation ? (
                <button type="button" className="kovali-bouton kovali-bouton-danger" data-testid="confirmer-remplacement" onClick={confirmer}>
                  Oui, remplacer les données de cet appareil
                </button>
              ) : (
                <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="confirmer-restauration" onClick={confirmer}>
                  Restaurer ces données
                </button>
              )}
            </div>
          </>
        ) : (
          <form onSubmit={soumettre} noValidate>
            <p className="kovali-sans-marge" data-testid="explication-sauvegarde">
              {EXPLICATIONS[sens]}
            </p>
            <p className="kovali-discret">{DETAIL_TECHNIQUE}</p>
            <label className="kovali-champ">
              <span className="kovali-libelle">Phrase secrète *</span>
              <input
                ref={champ}
                type={phraseVisible ? 'text' : 'password'}
                className="kovali-saisie"
                autoComplete={sens === 'export' ? 'new-password' : 'current-password'}
                placeholder="6 caractères minimum"
                data-testid="input-phrase-sauvegarde"
                value={phrase}
                disabled={occupe}
                aria-invalid={erreur !== ''}
                aria-describedby="erreur-sauvegarde"
                onChange={(e) => {
                  setPhrase(e.target.value);
                  setErreur('');
                }}
              />
            </label>
            {sens === 'export' && (
              <label className="kovali-champ">
                <span className="kovali-libelle">Retapez la phrase secrète *</span>
                <input
                  type={phraseVisible ? 'text' : 'password'}
                  className="kovali-saisie"
                  autoComplete="new-password"
                  data-testid="input-phrase-sauvegarde-confirmation"
                  value={confirmation}
                  disabled={occupe}
                  aria-invalid={erreur === MESSAGES_SAUVEGARDE.phrasesDifferentes}
                  aria-describedby="erreur-sauvegarde"
                  onChange={(e) => {
                    setConfirmation(e.target.value);
                    setErreur('');
                  }}
                />
              </label>
            )}
            <label className="kovali-case">
              <input type="checkbox" data-testid="afficher-phrase-sauvegarde" checked={phraseVisible} disabled={occupe} onChange={(e) => setPhraseVisible(e.target.checked)} />
              <span>Afficher la phrase secrète</span>
            </label>
            <p className="kovali-ligne-erreur" id="erreur-sauvegarde" role="alert" data-testid="erreur-sauvegarde">
              {erreur}
            </p>
            {etat.phase === 'travail' && (
              <div className="kovali-progression" role="status" data-testid="progression-sauvegarde">
                <progress max={etapes.length} value={etapes.indexOf(etat.etape) + 1} aria-label="Avancement" />
                <span>
                  Étape {etapes.indexOf(etat.etape) + 1} sur {etapes.length} : {TEXTES_ETAPES[etat.etape]}
                </span>
              </div>
            )}
            <div className="kovali-rangee-boutons kovali-rangee-fin">
              <button type="button" className="kovali-bouton kovali-bouton-secondaire" disabled={occupe} onClick={fermer}>
                Annuler
              </button>
              <button type="submit" className="kovali-bouton kovali-bouton-principal" data-testid="confirmer-sauvegarde" disabled={occupe}>
                {sens === 'export' ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
              </button>
            </div>
          </form>
        )}
      </div>
    </div>
  );
}
