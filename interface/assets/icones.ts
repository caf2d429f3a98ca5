// The interface's icon set: our names (used by the catalogue and the screens) mapped to the
// lucide-static pictures, copied to "icones/<name>.svg" beside the page at build time.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

export const ICONES: Readonly<Record<string, string>> = {
  // business modules
  facture: 'receipt',
  liste: 'list',
  calendrier: 'calendar-days',
  equipe: 'users',
  banque: 'landmark',
  // frame and navigation
  accueil: 'house',
  menu: 'menu',
  retour: 'arrow-left',
  soleil: 'sun',
  lune: 'moon',
  parametres: 'settings',
  cadenas: 'lock',
  deverrouiller: 'unlock',
  wifi: 'wifi',
  journal: 'shield-check',
  formation: 'graduation-cap',
  aide: 'circle-help',
  apropos: 'info',
  plus: 'ellipsis',
  fermer: 'x',
  replier: 'panel-left-close',
  deplier: 'panel-left-open',
  deconnexion: 'log-out',
  connexion: 'log-in',
  grille: 'layout-grid',
  // actions
  ajouter: 'plus',
  rechercher: 'search',
  modifier: 'pencil',
  supprimer: 'trash-2',
  imprimer: 'printer',
  pdf: 'file-text',
  partager: 'share-2',
  whatsapp: 'message-circle',
  telecharger: 'download',
  importer: 'upload',
  csv: 'file-spreadsheet',
  filtre: 'funnel',
  trier: 'arrow-up-down',
  voir: 'eye',
  copier: 'copy',
  qr: 'qr-code',
  enregistrer: 'save',
  retablir: 'rotate-ccw',
  actualiser: 'refresh-cw',
  image: 'image-up',
  signature: 'pen-line',
  cachet: 'stamp',
  exemples: 'sparkles',
  base: 'database',
  valider: 'check',
  // states and misc
  alerte: 'triangle-alert',
  info: 'circle-alert',
  succes: 'circle-check',
  cle: 'key-round',
  'ajout-compte': 'user-plus',
  compte: 'user-round',
  telephone: 'smartphone',
  ordinateur: 'monitor',
  serveur: 'server',
  guide: 'book-open',
  diplome: 'award',
  certifie: 'badge-check',
  epargne: 'piggy-bank',
  portefeuille: 'wallet',
  precedent: 'chevron-left',
  suivant: 'chevron-right',
  deroule: 'chevron-down',
};

function dossierLucide(): string {
  const exiger = createRequire(import.meta.url);
  return join(dirname(exiger.resolve('lucide-static/package.json')), 'icons');
}

export function lireIcone(nom: string): string | null {
  const source = ICONES[nom];
  if (!source) return null;
  return readFileSync(join(dossierLucide(), `${source}.svg`), 'utf8');
}

/** Serves the icons in development and writes them into the build. */
export function pluginIcones(): Plugin {
  return {
    name: 'kovali-icones',
    configureServer(serveur) {
      serveur.middlewares.use((requete, reponse, suite) => {
        const trouve = /\/icones\/([a-z-]+)\.svg$/.exec((requete.url ?? '').split('?')[0] ?? '');
        const svg = trouve?.[1] ? lireIcone(trouve[1]) : null;
        if (!svg) return suite();
        reponse.setHeader('Content-Type', 'image/svg+xml');
        reponse.end(svg);
      });
    },
    generateBundle() {
      for (const nom of Object.keys(ICONES)) {
        const svg = lireIcone(nom);
        if (svg) this.emitFile({ type: 'asset', fileName: `icones/${nom}.svg`, source: svg });
      }
    },
  };
}
