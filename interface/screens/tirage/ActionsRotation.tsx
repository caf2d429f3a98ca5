// The payout module's own actions: the draw (tools group) and the swap of two turns (selection bar).
import { useSyncExternalStore } from 'react';
import type { Fiche } from '../../store';
import { questionEchange } from '../../tirage/etat-echange';
import { FenetreModale } from '../actions-metier/FenetreModale';
import { DialogueTirageVue } from './DialogueTirage';
import { DIALOGUE_TIRAGE, ECHANGE_TOURS } from './services';

export function BoutonTirage({ formation }: { readonly formation: boolean }) {
  return (
    <button type="button" className="kovali-bouton-secondaire" data-testid="btn-tirage-tours" onClick={() => void DIALOGUE_TIRAGE.ouvrir(formation)}>
      Tirage au sort des tours
    </button>
  );
}

interface PropsEchange {
  readonly selectionnees: readonly Fiche[];
  readonly formation: boolean;
  readonly afficher: (message: string) => void;
}

export function BoutonEchange({ selectionnees, formation, afficher }: PropsEchange) {
  return (
    <button
      type="button"
      className="kovali-bouton-secondaire"
      data-testid="btn-echanger-tours"
      disabled={selectionnees.length !== 2}
      title={selectionnees.length !== 2 ? 'Sélectionnez exactement deux tours' : undefined}
      onClick={() => {
        const refus = ECHANGE_TOURS.demander(selectionnees, formation);
        if (refus) afficher(refus);
      }}
    >
      Échanger les tours
    </button>
  );
}

function ConfirmationEchange({ onEcrit }: { readonly onEcrit: (message: string, ok: boolean) => void }) {
  const e = useSyncExternalStore(ECHANGE_TOURS.abonner, ECHANGE_TOURS.lire);
  if (!e.tours) return null;
  return (
    <FenetreModale role="alertdialog" titre={{ libelle: "Confirmer l'échange des tours" }} testid="dialogue-echange" onEchap={() => ECHANGE_TOURS.annuler()}>
        <h3>Échanger les tours</h3>
        <p data-testid="question-echange">{questionEchange(e.tours)}</p>
        <div className="kovali-dialogue-actions">
          <button type="button" className="kovali-bouton-secondaire" onClick={() => ECHANGE_TOURS.annuler()}>
            Annuler
          </button>
          <button
            type="button"
            className="kovali-bouton-principal"
            data-testid="confirmer-echange"
            disabled={e.enCours}
            onClick={() => void ECHANGE_TOURS.confirmer().then((r) => onEcrit(r.message, r.ok))}
          >
            Confirmer l'échange
          </button>
        </div>
    </FenetreModale>
  );
}

interface PropsDialogues {
  readonly devise: string;
  readonly telephone: boolean;
  /** After a write: the workspace reloads its list and shows the message. */
  readonly onEcrit: (message: string, ok: boolean) => void;
}

/** Mounted once by the workspace, so that a dialog stays open whatever tools group opened it. */
export function DialoguesRotation({ devise, telephone, onEcrit }: PropsDialogues) {
  const ouvert = useSyncExternalStore(DIALOGUE_TIRAGE.abonner, () => DIALOGUE_TIRAGE.lire().ouvert);
  return (
    <>
      {ouvert && <DialogueTirageVue devise={devise} telephone={telephone} onEcrit={(m) => onEcrit(m, true)} />}
      <ConfirmationEchange onEcrit={onEcrit} />
    </>
  );
}
