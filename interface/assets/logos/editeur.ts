// The publisher's pictures as image addresses for the screens (signature and stamp drawings live with the documents).
import { CACHET_EDITEUR_SVG, SIGNATURE_EDITEUR_SVG } from '../../documents/editeur';
import logoEditeur from './editeur.svg';

const adresseSvg = (svg: string) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

export const LOGO_EDITEUR: string = logoEditeur;
export const SIGNATURE_EDITEUR = adresseSvg(SIGNATURE_EDITEUR_SVG);
export const CACHET_EDITEUR = adresseSvg(CACHET_EDITEUR_SVG);
