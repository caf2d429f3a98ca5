// Backup export and restore of 10 000 records (time, file size) and the import of a 10 000-record
// sync package into a store of 10 000, measured in Chromium on its own IndexedDB and WebCrypto.
// The 600 000-iteration derivation is timed apart: the targets are for the rest of the work.
// Prints one JSON line; exits 1 when a target is missed.
/* global process, console, URL, window, performance, atob, TextDecoder */
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { lancerChromium } from './chromium.mjs';
import { createServer } from 'vite';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const PAGE = '/e2e/harness-store/index.html';
const NB_FICHES = 10_000;
const CIBLE_HORS_DERIVATION_MS = 3000;

const serveur = await createServer({
  root: RACINE,
  configFile: false,
  logLevel: 'error',
  cacheDir: 'build/vite-cache-sauvegarde-banc',
  server: { host: '127.0.0.1', port: 0, strictPort: true, hmr: false, watch: null },
  optimizeDeps: {
    entries: [PAGE.slice(1)],
    include: ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js', '@noble/hashes/pbkdf2.js', '@noble/ciphers/aes.js'],
  },
});
await serveur.listen();
const navigateur = await lancerChromium();

try {
  const page = await (await navigateur.newContext()).newPage();
  await page.goto(`http://127.0.0.1:${serveur.httpServer.address().port}${PAGE}`);
  await page.locator('body[data-pret="oui"]').waitFor({ state: 'attached' });

  const mesures = await page.evaluate(async ({ n }) => {
    const s = window.kovaliStore;
    const b = window.kovaliSauvegarde;
    const tables = ['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours'];
    const maintenant = new Date().toISOString();
    const fiche = (i, version, prefixe) => ({
      id: `${prefixe}-${String(i).padStart(8, '0')}`, op_uuid: `op-${prefixe}-${i}-${version}`, version_enregistrement: version,
      cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false,
      numero_recu: `REC-2026-${i}`, date_seance: '12/12/2026', nom_membre: `Maman Ngalula ${i}`, nom_groupe: 'Tontine Femmes Marché Total',
      numero_tour: 'Semaine 09 / 12', quantite: 2, prix_unitaire: 25000, montant_total: 50000, montant_verse: 40000,
      reste_a_payer: 10000, mode_paiement: 'Mobile Money', statut: 'Paiement partiel', observations: 'Reste à régler samedi.',
    });
    // 10 000 records spread over the five tables, written in bulk: the backup is measured, not this.
    await s.dansTransaction(tables, async (tx) => {
      const ecritures = [];
      for (let i = 0; i < n; i++) ecritures.push(tx.objectStore(tables[i % tables.length]).put(fiche(i, 1, 'f')));
      await Promise.all(ecritures);
    });

    const etapes = {};
    const surEtape = (e) => { etapes[e] = performance.now(); };
    let base64 = '';
    const services = { enregistrerFichier: async (_nom, _type, contenu) => { base64 = contenu; return { ok: true, message: 'ok' }; } };
    const debutExport = performance.now();
    const exporte = await b.exporterSauvegarde('phrase de banc', { structure: { nomOrganisme: 'Banc' }, services, surEtape });
    const finExport = performance.now();
    if (!exporte.ok) throw new Error(exporte.message);
    // The steps are announced as they start: the derivation runs between these two.
    const derivationMs = etapes.chiffrement - etapes.derivation;
    const exportHorsDerivation = (finExport - debutExport) - derivationMs;

    const texte = new TextDecoder().decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
    const etapesR = {};
    const debutRestauration = performance.now();
    const restaure = await b.restaurerSauvegarde(texte, 'phrase de banc', 'banc', { surEtape: (e) => { etapesR[e] = performance.now(); } });
    const finRestauration = performance.now();
    if (!restaure.ok) throw new Error(restaure.message);
    const restaurationHorsDerivation = (finRestauration - debutRestauration) - (etapesR.dechiffrement - etapesR.derivation);

    // A package from another installation: half of the stored records at a newer version, half new ones.
    const paquet = { version_format: 1, appareil_emetteur: 'banc', genere_le: maintenant, tables: {}, tombstones: [] };
    for (const t of tables) paquet.tables[t] = [];
    for (let i = 0; i < n; i++) {
      const t = tables[i % tables.length];
      paquet.tables[t].push(i % 2 === 0 ? fiche(i, 2, 'f') : fiche(i, 1, 'p'));
    }
    const textePaquet = JSON.stringify(paquet, null, 2);
    const debutImport = performance.now();
    const importe = await b.importerPaquetSync(textePaquet, 'banc');
    const importMs = performance.now() - debutImport;
    if (!importe.ok) throw new Error(importe.message);
    const comptes = await Promise.all(tables.map((t) => s.lireFiches(t)));
    return {
      derivationMs, exportMs: finExport - debutExport, exportHorsDerivation, tailleFichier: texte.length,
      restaurationMs: finRestauration - debutRestauration, restaurationHorsDerivation,
      lignesRestaurees: restaure.valeur.bilan.lignesRestaurees,
      etapesExport: { lecture: etapes.derivation - etapes.lecture, chiffrement: etapes.enregistrement - etapes.chiffrement, enregistrement: finExport - etapes.enregistrement },
      etapesRestauration: { lecture: etapesR.derivation - debutRestauration, dechiffrement: etapesR.comparaison - etapesR.dechiffrement, comparaison: etapesR.restauration - etapesR.comparaison, ecriture: finRestauration - etapesR.restauration },
      importMs, ajoutes: importe.valeur.ajoutes, remplaces: importe.valeur.remplaces,
      fichesApresImport: comptes.reduce((somme, r) => somme + (r.ok ? r.valeur.length : 0), 0),
    };
  }, { n: NB_FICHES });

  const atteintes = mesures.exportHorsDerivation < CIBLE_HORS_DERIVATION_MS
    && mesures.restaurationHorsDerivation < CIBLE_HORS_DERIVATION_MS
    && mesures.importMs < CIBLE_HORS_DERIVATION_MS
    && mesures.lignesRestaurees === NB_FICHES
    && mesures.fichesApresImport === NB_FICHES * 1.5;
  console.log(JSON.stringify({
    banc: 'sauvegarde',
    fiches: NB_FICHES,
    derivation_600000_ms: Math.round(mesures.derivationMs),
    export_ms: Math.round(mesures.exportMs),
    export_hors_derivation_ms: Math.round(mesures.exportHorsDerivation),
    taille_fichier_octets: mesures.tailleFichier,
    restauration_ms: Math.round(mesures.restaurationMs),
    restauration_hors_derivation_ms: Math.round(mesures.restaurationHorsDerivation),
    export_etapes_ms: Object.fromEntries(Object.entries(mesures.etapesExport).map(([k, v]) => [k, Math.round(v)])),
    restauration_etapes_ms: Object.fromEntries(Object.entries(mesures.etapesRestauration).map(([k, v]) => [k, Math.round(v)])),
    import_paquet_ms: Math.round(mesures.importMs),
    import_paquet_ajoutes: mesures.ajoutes,
    import_paquet_remplaces: mesures.remplaces,
    cible_hors_derivation_ms_max: CIBLE_HORS_DERIVATION_MS,
    cibles_atteintes: atteintes,
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await serveur.close();
}
