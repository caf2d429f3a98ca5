// Parts of the settings screen that other features bring: each replaces its line here.
import type { ComponentType } from 'react';

/** The card of default document orientations. */
export const CarteOrientation: ComponentType<{ signaler: (message: string) => void }> | null = null;

/** "Exporter sauvegarde AES-256-GCM" and "Restaurer sauvegarde". */
export const BoutonsSauvegarde: ComponentType<{ signaler: (message: string) => void }> | null = null;
