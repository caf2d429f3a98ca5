// @vitest-environment jsdom
// Real PDFs from the real generator, read back with poppler.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { trouverModule } from '../catalogue';
import type { ModuleMetier } from '../catalogue';
import { genererPdf, genererPdfDepuisDefinition } from './generateur';
import { construireDefinitionTitre, nomFichierTitre } from './titreFormation';
import { preparerDocument } from './preparation';
import type { StructureDocument } from './types';

const m1 = trouverModule('module1') as ModuleMetier;
const structure: StructureDocument = {
  nomOrganisme: 'Tontine Espoir du Marché',
  niveaux: ['Section Poto-Poto'],
  devise: 'FCFA',
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: '',
  signataireFonction: '',
  signataireNom: 'Awa Mbemba',
};
const dossier = mkdtempSync(join(tmpdir(), 'kovali-pdf-'));

async function ecrire(nom: string, base64: string): Promise<string> {
  const chemin = join(dossier, nom);
  writeFileSync(chemin, Buffer.from(base64, 'base64'));
  return chemin;
}
const outil = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

const fiche = (i: number) => ({
  id: `id-${String(i).padStart(6, '0')}`,
  numero_recu: `REC-${i}`,
  date_seance: '12/12/2026',
  nom_membre: `Membre ${i}`,
  nom_groupe: 'Tontine Femmes Marché Total',
  prix_unitaire: 25000,
  quantite: 2,
  montant_verse: 40000,
});

describe('genererPdf', () => {
  it('a two-record statement in portrait: A4, Roboto embedded, title, totals, footer', async () => {
    const doc = preparerDocument(m1, [fiche(1), fiche(2)], 'État — Cotisations', 'portrait', 'liste', { structure, dateDocument: '13/12/2026' });
    const res = await genererPdf(doc);
    expect(res.ok).toBe(true);
    const chemin = await ecrire('portrait.pdf', res.base64);
    expect(outil('pdfinfo', chemin)).toMatch(/Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    const polices = outil('pdffonts', chemin);
    expect(polices).toMatch(/Roboto-Regular.*yes/);
    expect(polices).toMatch(/Roboto-Medium.*yes/);
    const texte = outil('pdftotext', '-layout', chemin, '-');
    expect(texte).toContain('ÉTAT — COTISATIONS');
    expect(texte).toMatch(/TOTAL \(2\)\s+100 000 FCFA\s+20 000 FCFA/);
    expect(texte).toContain('A4 Portrait · Page 1 sur 1');
    expect(texte).toContain('Fait à ________, le 13/12/2026');
    expect(texte).toContain('Le Responsable');
    expect(texte).toContain('Signature et cachet');
  }, 60_000);

  it('a 200-record landscape statement spans several pages, the heading row on each', async () => {
    const fiches = Array.from({ length: 200 }, (_, i) => fiche(i + 1));
    const doc = preparerDocument(m1, fiches, 'État — Cotisations', 'landscape', 'liste', { structure, dateDocument: '13/12/2026' });
    const chemin = await ecrire('paysage.pdf', (await genererPdf(doc)).base64);
    const info = outil('pdfinfo', chemin);
    expect(info).toMatch(/Page size:\s+841\.89 x 595\.28 pts \(A4\)/);
    const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
    expect(pages).toBeGreaterThan(3);
    for (let p = 1; p <= pages; p++) {
      const texte = outil('pdftotext', '-f', String(p), '-l', String(p), '-layout', chemin, '-');
      expect(texte).toContain('N° reçu cotisation');
      expect(texte).toContain(`A4 Paysage · Page ${p} sur ${pages}`);
    }
    expect(outil('pdftotext', chemin, '-')).toContain('TOTAL (200)');
  }, 120_000);

  it('an image that is not a valid data URL makes the generator fail', async () => {
    const doc = preparerDocument(m1, [fiche(1)], 'x', 'portrait', 'fiche', {
      structure: { ...structure, afficherLogo: true, logoDataUrl: 'data:image/png;base64,nimportequoi' },
    });
    await expect(genererPdf(doc)).rejects.toBeDefined();
  }, 60_000);

  it.each([
    ['diplome', 'DIPLÔME OFFICIEL KOVALI DE FIN DE FORMATION', 'Intégralité des 5 modules métier', 'Diplome-KOVALI-DIP-42.pdf'],
    ['module', 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE', 'Module validé', 'Certificat-KOVALI-DIP-42.pdf'],
  ])('training title %s: one A4 portrait page with the publisher and the learner', async (typeTitre, titre, ligne, fichier) => {
    const t = { typeTitre, apprenant: 'Awa Mbemba', reference: 'DIP-42', dateReussite: '10/12/2026', dateDelivrance: '13/12/2026' };
    expect(nomFichierTitre(t)).toBe(fichier);
    const chemin = await ecrire(`${typeTitre}.pdf`, await genererPdfDepuisDefinition(construireDefinitionTitre(t)));
    expect(outil('pdfinfo', chemin)).toMatch(/Pages:\s+1\n[\s\S]*Page size:\s+595\.28 x 841\.89/);
    const texte = outil('pdftotext', chemin, '-');
    for (const attendu of [titre, 'Awa Mbemba', ligne, 'Réf. : DIP-42', 'Le Manager', 'Réf. DIP-42 · Page 1 / 1', 'POUR KOVALI']) expect(texte).toContain(attendu);
    if (typeTitre === 'module') expect(texte).toContain('Note 0/20');
  }, 60_000);
});
