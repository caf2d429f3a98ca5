// The draw dialog: a thin view over DIALOGUE_TIRAGE; the minutes open in the A4 preview.
import { useContext, useSyncExternalStore } from 'react';
import { formaterMontant } from '../../catalogue';
import { ApercuA4 } from '../../documents/ApercuA4';
import { genererPdf } from '../../documents/generateur';
import { avecExtensionPdf, exporterDepuisEspace, imprimerDepuisEspace, type ServicesDocuments } from '../../documents/sortie';
import { enregistrerFichier, imprimerPage, partagerFichier } from '../../host';
import { structureParDefaut } from '../../profil/structure';
import { procesVerbalTirage, TITRE_PROCES_VERBAL } from '../../tirage/proces-verbal';
import { cagnotte } from '../../tirage/planning';
import { FenetreModale } from '../actions-metier/FenetreModale';
import { ContexteShell } from '../shell/contexte';
import { DIALOGUE_TIRAGE } from './services';
import './tirage.css';

const SERVICES_DOCUMENTS: ServicesDocuments = { enregistrerFichier, imprimerPage, partagerFichier };

interface Props {
  readonly devise: string;
  readonly telephone: boolean;
  readonly onEcrit: (message: string) => void;
}

export function DialogueTirageVue({ devise, telephone, onEcrit }: Props) {
  const d = DIALOGUE_TIRAGE;
  const e = useSyncExternalStore(d.abonner, d.lire);
  const structure = useContext(ContexteShell)?.structure ?? structureParDefaut();
  const groupe = d.groupe();
  const enregistre = e.empreinteJournal !== null;
  const nomFichier = avecExtensionPdf(`${TITRE_PROCES_VERBAL} ${groupe?.titre ?? ''} ${e.dateTirage.replace(/\//g, '-')}`.trim());
  const doc =
    groupe && e.tirage
      ? procesVerbalTirage({ groupe, tirage: e.tirage, numeros: e.numeros, dateTirage: e.dateTirage, empreinteJournal: e.empreinteJournal || null, structure, orientation: e.orientation, devise })
      : null;

  const enregistrer = async () => {
    if (await d.enregistrer()) onEcrit(d.lire().message ?? '');
  };

  const apercu = doc && e.apercu && (
    <ApercuA4
      doc={doc}
      typeDocument="liste"
      telephone={telephone}
      nomFichierPdf={nomFichier}
      genererPdfBase64={async () => (await genererPdf(doc)).base64}
      partagerFichier={SERVICES_DOCUMENTS.partagerFichier}
      onChangerOrientation={(o) => d.changerOrientation(o)}
      onImprimer={() => imprimerDepuisEspace(doc, SERVICES_DOCUMENTS)}
      onTelechargerPdf={async () => onEcrit((await exporterDepuisEspace(doc, nomFichier, SERVICES_DOCUMENTS)).message)}
      onFermer={() => d.montrerApercu(false)}
    />
  );

  return (
    <FenetreModale
      className="kovali-dialogue-tirage"
      titre={{ id: 'titre-tirage' }}
      testid="dialogue-tirage"
      onEchap={() => {
        if (!e.apercu) d.fermer();
      }}
      apres={apercu}
    >
        <h3 id="titre-tirage">Tirage au sort des tours</h3>
        <div className="kovali-tirage-champs">
          <label>
            Groupe
            <select data-testid="tirage-groupe" value={e.groupeId} disabled={enregistre} onChange={(ev) => d.modifier('groupeId', ev.target.value)}>
              <option value="">— Choisir le groupe —</option>
              {e.groupes.map((g) => (
                <option key={g.id} value={g.id}>
                  {g.titre}
                </option>
              ))}
            </select>
          </label>
          {groupe && (
            <p className="kovali-discret" data-testid="tirage-resume-groupe">
              Rythme : {groupe.periodicite || '—'} · Cagnotte : {formaterMontant(cagnotte(groupe), devise)}
            </p>
          )}
          <label>
            Date du premier tour (JJ/MM/AAAA)
            <input data-testid="tirage-premiere-date" inputMode="numeric" value={e.premiereDate} disabled={enregistre} onChange={(ev) => d.modifier('premiereDate', ev.target.value)} />
          </label>
          <label>
            Numéros annoncés
            <input data-testid="tirage-numeros" value={e.numeros} disabled={enregistre} placeholder="ex. 17 4 32" onChange={(ev) => d.modifier('numeros', ev.target.value)} />
          </label>
          <label className="kovali-tirage-beneficiaires">
            Bénéficiaires (un nom par ligne ; un membre à deux parts peut figurer deux fois)
            <textarea data-testid="tirage-beneficiaires" rows={6} value={e.beneficiaires} disabled={enregistre} onChange={(ev) => d.modifier('beneficiaires', ev.target.value)} />
          </label>
        </div>
        <p className="kovali-discret">Date du tirage : {e.dateTirage}</p>
        {e.message && (
          <p className="kovali-message-info" role="status" data-testid="tirage-message">
            {e.message}
          </p>
        )}
        {e.tirage && (
          <div className="kovali-tirage-resultat" data-testid="tirage-resultat">
            <p>
              Graine : <code data-testid="tirage-graine">{e.tirage.graine}</code>
            </p>
            <ol data-testid="tirage-ordre">
              {e.tirage.tours.map((t) => (
                <li key={t.rang}>
                  <strong>{t.beneficiaire}</strong> — {t.date}
                </li>
              ))}
            </ol>
          </div>
        )}
        <div className="kovali-dialogue-actions">
          <button type="button" className="kovali-bouton-secondaire" data-testid="tirage-fermer" onClick={() => d.fermer()}>
            Fermer
          </button>
          {!enregistre && (
            <button type="button" className="kovali-bouton-secondaire" data-testid="tirage-tirer" disabled={e.enCours} onClick={() => void d.tirer()}>
              Tirer l'ordre
            </button>
          )}
          {e.tirage && !enregistre && (
            <button type="button" className="kovali-bouton-principal" data-testid="tirage-enregistrer" disabled={e.enCours} onClick={() => void enregistrer()}>
              Enregistrer le planning
            </button>
          )}
          {doc && (
            <button type="button" className="kovali-bouton-secondaire" data-testid="tirage-pv" onClick={() => d.montrerApercu(true)}>
              Procès-verbal A4
            </button>
          )}
        </div>
    </FenetreModale>
  );
}

