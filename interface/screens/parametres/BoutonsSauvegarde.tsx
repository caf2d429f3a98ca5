// The backup entry points of the settings card, with what the owner should know beside them:
// whether the data is protected from eviction, and when the last backup was made.
import { useEffect, useState, type ChangeEvent } from 'react';
import { lireStockagePersistant, MESSAGES_PERSISTANCE, type EtatPersistance } from '../../store';
import { lireDerniereSauvegardeQuelconque } from '../../sauvegarde-auto/etat';
import { rappelSauvegarde, type RappelSauvegarde } from '../../store/sauvegarde';
import { Icone } from '../shell/Icone';
import { DialogueSauvegarde, type SensSauvegarde } from './DialogueSauvegarde';

interface DialogueOuvert {
  sens: SensSauvegarde;
  texteFichier?: string;
}

export function BoutonsSauvegarde({ signaler }: { signaler: (message: string, erreur?: boolean) => void }) {
  const [dialogue, setDialogue] = useState<DialogueOuvert | null>(null);
  const [persistance, setPersistance] = useState<EtatPersistance | null>(null);
  const [rappel, setRappel] = useState<RappelSauvegarde | null>(null);
  const noterDerniere = (derniere: string | null) => setRappel(rappelSauvegarde(derniere, Date.now()));

  useEffect(() => {
    let actif = true;
    void lireStockagePersistant().then((e) => actif && setPersistance(e));
    void lireDerniereSauvegardeQuelconque().then((d) => actif && noterDerniere(d));
    return () => {
      actif = false;
    };
  }, []);

  const choisirFichier = async (e: ChangeEvent<HTMLInputElement>) => {
    const champ = e.currentTarget;
    const fichier = champ.files?.[0];
    // Reset at once, so that the same file can be chosen again.
    champ.value = '';
    if (!fichier) return;
    try {
      setDialogue({ sens: 'restauration', texteFichier: await fichier.text() });
    } catch {
      signaler('Impossible de lire ce fichier de sauvegarde.', true);
    }
  };

  return (
    <div className="kovali-bloc-sauvegardes">
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="btn-exporter-sauvegarde" onClick={() => setDialogue({ sens: 'export' })}>
          <Icone nom="cle" /> Exporter sauvegarde AES-256-GCM
        </button>
        <label className="kovali-bouton kovali-bouton-secondaire kovali-bouton-fichier">
          <Icone nom="importer" /> Restaurer sauvegarde
          <input type="file" accept="application/json,.json" className="kovali-masque" data-testid="input-restaurer-sauvegarde" onChange={(e) => void choisirFichier(e)} />
        </label>
      </div>
      {rappel && (
        <p className={`kovali-note-sauvegarde${rappel.enRetard ? ' kovali-note-alerte' : ''}`} data-testid="rappel-sauvegarde-parametres">
          {rappel.enRetard && <Icone nom="alerte" taille={18} />} {rappel.texte}
        </p>
      )}
      {persistance && (
        <p className={`kovali-note-sauvegarde${persistance === 'protegee' ? '' : ' kovali-note-alerte'}`} data-testid="etat-persistance">
          <Icone nom={persistance === 'protegee' ? 'succes' : 'alerte'} taille={18} /> {MESSAGES_PERSISTANCE[persistance]}
        </p>
      )}
      {dialogue && (
        <DialogueSauvegarde
          sens={dialogue.sens}
          texteFichier={dialogue.texteFichier}
          fermer={() => setDialogue(null)}
          signaler={signaler}
          surExport={noterDerniere}
        />
      )}
    </div>
  );
}
