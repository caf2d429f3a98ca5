// The sync package controls below the account table: export this device's records and deletions
// to a file, or merge a file from another installation (conflicts go to the conflict window).
import { demanderSauvegardeAuto } from '../../sauvegarde-auto/declencheurs';
import { useState, type ChangeEvent } from 'react';
import { enregistrerFichier } from '../../host';
import { exporterPaquetSync, importerPaquetSync, MESSAGES_PAQUET } from '../../store/sauvegarde';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import type { ProprietesEmplacement } from './proprietesEmplacement';
import { useConflitsSync } from './FenetreConflits';

export function PaquetsSync({ afficher }: ProprietesEmplacement) {
  const shell = useShell();
  const { ajouterConflits } = useConflitsSync();
  const [occupe, setOccupe] = useState(false);

  const exporter = async () => {
    setOccupe(true);
    try {
      const r = await exporterPaquetSync({ enregistrerFichier });
      afficher(r.message, r.ok ? 'succes' : 'erreur');
    } finally {
      setOccupe(false);
    }
  };

  const importer = async (e: ChangeEvent<HTMLInputElement>) => {
    const champ = e.currentTarget;
    const fichier = champ.files?.[0];
    // Reset at once, so that the same file can be chosen again.
    champ.value = '';
    if (!fichier) return;
    setOccupe(true);
    try {
      let texte: string;
      try {
        texte = await fichier.text();
      } catch {
        afficher(MESSAGES_PAQUET.invalide, 'erreur');
        return;
      }
      const r = await importerPaquetSync(texte, shell.compte.identifiant);
      if (!r.ok) {
        afficher(r.message, 'erreur');
        return;
      }
      shell.signalerDonneesModifiees();
      demanderSauvegardeAuto('import_paquet');
      afficher(r.valeur.message, 'succes');
      ajouterConflits(r.valeur.conflits);
    } finally {
      setOccupe(false);
    }
  };

  return (
    <section className="kovali-carte" aria-labelledby="titre-paquets-sync">
      <h2 className="kovali-titre-carte" id="titre-paquets-sync">
        <Icone nom="actualiser" /> Paquets de synchronisation (.json)
      </h2>
      <p className="kovali-discret">
        Sans réseau, échangez un fichier entre deux installations : les fiches les plus récentes sont reprises, les suppressions
        appliquées, et les modifications concurrentes vous sont présentées une à une.
      </p>
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-exporter-paquet-sync" disabled={occupe} onClick={() => void exporter()}>
          <Icone nom="telecharger" /> Exporter paquet sync (.json)
        </button>
        <label className={`kovali-bouton kovali-bouton-secondaire kovali-bouton-fichier${occupe ? ' kovali-bouton-inactif' : ''}`} data-testid="label-importer-paquet-sync">
          <Icone nom="importer" /> Importer paquet sync (.json)
          <input type="file" accept="application/json" className="kovali-masque" data-testid="input-importer-paquet-sync" disabled={occupe} onChange={(e) => void importer(e)} />
        </label>
      </div>
    </section>
  );
}
