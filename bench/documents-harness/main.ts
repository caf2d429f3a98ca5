// Benchmark page: the real document builder and generator, timed in Chromium.
import { trouverModule } from '../../interface/catalogue';
import type { ModuleMetier } from '../../interface/catalogue';
import { genererPdf } from '../../interface/documents/generateur';
import { preparerDocument } from '../../interface/documents/preparation';

const module1 = trouverModule('module1') as ModuleMetier;
const structure = { nomOrganisme: 'Tontine Espoir du Marché', devise: 'FCFA', mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)' };

function fiches(n: number) {
  return Array.from({ length: n }, (_, i) => ({
    id: `banc-${i}`,
    numero_recu: `REC-${i}`,
    date_seance: '12/12/2026',
    nom_membre: `Maman Membre ${i} (Stand Vivres)`,
    nom_groupe: 'Tontine Femmes Marché Total',
    prix_unitaire: 25000,
    quantite: 2,
    montant_verse: 40000,
  }));
}

async function chronometrer(n: number, orientation: 'portrait' | 'landscape'): Promise<{ ms: number; octets: number }> {
  const debut = performance.now();
  const doc = preparerDocument(module1, fiches(n), 'État — Cotisations', orientation, 'liste', { structure });
  const { base64 } = await genererPdf(doc);
  return { ms: performance.now() - debut, octets: Math.floor((base64.length * 3) / 4) };
}

declare global {
  interface Window {
    kovaliBancDocuments: () => Promise<Record<string, number>>;
  }
}

window.kovaliBancDocuments = async () => {
  const premier = await chronometrer(2, 'portrait');
  const cent = await chronometrer(100, 'landscape');
  const mille = await chronometrer(1000, 'landscape');
  return {
    premier_pdf_ms: Math.round(premier.ms),
    liste_100_ms: Math.round(cent.ms),
    liste_1000_ms: Math.round(mille.ms),
    liste_1000_octets: mille.octets,
  };
};
document.body.dataset.pret = 'oui';
