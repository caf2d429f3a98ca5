// What the screens show of automatic backups, read from the store.
import { lireDerniereSauvegarde } from '../store/sauvegarde';
import { etatAffiche, type EtatAffiche } from './calendrier';
import { lireDerniereSauvegardeAuto, lirePaireScellement, type EchecDossier } from './service';

export interface VueSauvegardeAuto {
  readonly configuree: boolean;
  readonly affiche: EtatAffiche | null;
  readonly echecs: readonly EchecDossier[];
}

export async function lireVueSauvegardeAuto(maintenantMs: number): Promise<VueSauvegardeAuto> {
  const [paire, derniere] = await Promise.all([lirePaireScellement(), lireDerniereSauvegardeAuto()]);
  const reussie = derniere?.reussie ?? null;
  return {
    configuree: paire !== null,
    affiche: etatAffiche(paire !== null, reussie ? { ms: reussie.ms, dossiers: reussie.dossiers } : null, maintenantMs),
    echecs: paire !== null ? (derniere?.echecs ?? []) : [],
  };
}

/** The newest backup of either kind, as the manual reminder reads it: an automatic one counts. */
export async function lireDerniereSauvegardeQuelconque(): Promise<string | null> {
  const [manuelle, auto] = await Promise.all([lireDerniereSauvegarde(), lireDerniereSauvegardeAuto()]);
  const autoIso = auto?.reussie ? new Date(auto.reussie.ms).toISOString() : null;
  if (!manuelle || !autoIso) return manuelle ?? autoIso;
  return Date.parse(autoIso) > Date.parse(manuelle) ? autoIso : manuelle;
}
