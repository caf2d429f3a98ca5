// Logo, signature and stamp pictures that documents may carry.
import type { ChangeEvent } from 'react';
import { estImageAcceptee, MESSAGE_IMAGE_ILLISIBLE, reduireImage, TYPES_IMAGES_ACCEPTES } from '../../profil/images';
import type { Structure } from '../../profil/structure';
import { Icone } from '../shell/Icone';

type CleImage = 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
type CleActivation = 'afficherLogo' | 'apposerSignature' | 'apposerCachet';

interface Visuel {
  readonly image: CleImage;
  readonly activation: CleActivation;
  readonly importer: string;
  readonly cocher: string;
  readonly largeurApercu: number;
  readonly icone: string;
  readonly testid: string;
}

const VISUELS: readonly Visuel[] = [
  { image: 'logoDataUrl', activation: 'afficherLogo', importer: 'Importer mon logo', cocher: 'Afficher mon logo sur les PDF', largeurApercu: 80, icone: 'image', testid: 'logo' },
  { image: 'signatureDataUrl', activation: 'apposerSignature', importer: 'Importer ma signature', cocher: 'Apposer ma signature', largeurApercu: 80, icone: 'signature', testid: 'signature' },
  { image: 'cachetDataUrl', activation: 'apposerCachet', importer: 'Importer mon cachet', cocher: 'Apposer mon cachet', largeurApercu: 44, icone: 'cachet', testid: 'cachet' },
];

export const MESSAGE_VISUEL_IMPORTE = 'Visuel importé et activé pour vos documents A4.';
export const MESSAGE_RETOUR_MANUSCRIT =
  'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.';

function lireFichier(fichier: File): Promise<string | null> {
  return new Promise((resoudre) => {
    const lecteur = new FileReader();
    lecteur.onload = () => resoudre(typeof lecteur.result === 'string' ? lecteur.result : null);
    lecteur.onerror = () => resoudre(null);
    lecteur.readAsDataURL(fichier);
  });
}

interface Proprietes {
  readonly structure: Structure;
  /** Stores the profile and shows the message (or the store's failure). */
  readonly enregistrer: (s: Structure, message?: string) => void;
  readonly signalerErreur: (message: string) => void;
}

export function CarteVisuels({ structure, enregistrer, signalerErreur }: Proprietes) {
  const importer = (v: Visuel) => async (e: ChangeEvent<HTMLInputElement>) => {
    const fichier = e.target.files?.[0];
    e.target.value = '';
    if (!fichier) return;
    const dataUrl = await lireFichier(fichier);
    const reduite = dataUrl && estImageAcceptee(dataUrl) ? await reduireImage(dataUrl) : null;
    if (!reduite) {
      signalerErreur(MESSAGE_IMAGE_ILLISIBLE);
      return;
    }
    enregistrer({ ...structure, [v.image]: reduite, [v.activation]: true }, MESSAGE_VISUEL_IMPORTE);
  };
  return (
    <section className="kovali-carte" id="rubrique-visuels" aria-labelledby="titre-visuels">
      <h2 className="kovali-titre-carte" id="titre-visuels">
        Logo, signature et cachet client sur vos documents A4
      </h2>
      <div className="kovali-visuels">
        {VISUELS.map((v) => (
          <div className="kovali-rangee-visuel" key={v.image}>
            <label className="kovali-bouton kovali-bouton-secondaire kovali-bouton-fichier">
              <Icone nom={v.icone} /> {v.importer}
              <input type="file" accept={TYPES_IMAGES_ACCEPTES} className="kovali-masque" data-testid={`param-importer-${v.testid}`} onChange={(e) => void importer(v)(e)} />
            </label>
            <label className="kovali-case">
              <input
                type="checkbox"
                checked={structure[v.activation]}
                data-testid={`param-activer-${v.testid}`}
                onChange={(e) => enregistrer({ ...structure, [v.activation]: e.target.checked })}
              />
              {v.cocher}
            </label>
            {structure[v.image] && (
              <img className="kovali-apercu-visuel" src={structure[v.image]} alt={`Aperçu : ${v.cocher.toLowerCase()}`} style={{ maxWidth: v.largeurApercu }} />
            )}
          </div>
        ))}
        <button
          type="button"
          className="kovali-bouton kovali-bouton-secondaire"
          data-testid="param-retour-manuscrit"
          onClick={() => enregistrer({ ...structure, apposerSignature: false, apposerCachet: false }, MESSAGE_RETOUR_MANUSCRIT)}
        >
          <Icone nom="signature" /> Retour au manuscrit
        </button>
      </div>
    </section>
  );
}
