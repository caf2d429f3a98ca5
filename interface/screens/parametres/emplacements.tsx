// Parts of the settings screen that other features bring: each replaces its line here.
import type { ComponentType } from 'react';
import { CarteOrientation as CarteOrientationA4 } from '../../documents/CarteOrientation';
import { BoutonsSauvegarde as BoutonsSauvegardeChiffree } from './BoutonsSauvegarde';

/** The card of default document orientations. */
export const CarteOrientation: ComponentType<{ signaler: (message: string) => void }> | null = CarteOrientationA4;

/** "Exporter sauvegarde AES-256-GCM" and "Restaurer sauvegarde". */
export const BoutonsSauvegarde: ComponentType<{ signaler: (message: string, erreur?: boolean) => void }> | null = BoutonsSauvegardeChiffree;
