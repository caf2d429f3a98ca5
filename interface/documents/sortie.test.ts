// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { trouverModule } from '../catalogue';
import type { ModuleMetier } from '../catalogue';
import { avecExtensionPdf, exporterDepuisEspace, exporterFicheVierge, exporterTitreFormation, ficheViergeDepuisEspace, imprimerDepuisEspace } from './sortie';
import type { ServicesDocuments } from './sortie';
import type { DocumentA4 } from './types';

const m1 = trouverModule('module1') as ModuleMetier;
const doc: DocumentA4 = {
  titre: 'Cotisation', dateDocument: '13/12/2026', structure: { nomOrganisme: 'Org' }, orientation: 'landscape',
  entetes: ['A'], lignes: [['x & <y>']], alignements: ['left'], signable: true,
};

function services(): ServicesDocuments & { enregistrerFichier: ReturnType<typeof vi.fn>; imprimerPage: ReturnType<typeof vi.fn> } {
  return {
    enregistrerFichier: vi.fn(async (nom: string) => ({ ok: true, message: `Fichier « ${nom} » téléchargé.`, chemin: nom })),
    imprimerPage: vi.fn(() => ({ ok: true, message: 'Aperçu d’impression A4 envoyé vers l’imprimante.' })),
  };
}

describe('document operations', () => {
  it.each([['releve', 'releve.pdf'], ['releve.PDF', 'releve.PDF'], ['a.pdf', 'a.pdf']])('%s → %s', (nom, attendu) => {
    expect(avecExtensionPdf(nom)).toBe(attendu);
  });

  it('workspace export: under the name given, a real PDF, message with the orientation label', async () => {
    const s = services();
    const r = await exporterDepuisEspace(doc, 'Reçu MZB-COT-001 — Awa Mbemba', s);
    const [nom, type, base64, ouvrir] = s.enregistrerFichier.mock.calls[0];
    expect(nom).toBe('Reçu MZB-COT-001 — Awa Mbemba.pdf');
    expect(type).toBe('application/pdf');
    expect(Buffer.from(base64, 'base64').subarray(0, 5).toString()).toBe('%PDF-');
    expect(ouvrir).toBe(false);
    expect(r.message).toBe(`Fichier « ${nom} » téléchargé. (Paysage (A4 horizontal))`);
  }, 60_000);

  it('an invalid picture in the profile reports "Erreur export PDF : …" and saves nothing', async () => {
    const s = services();
    const r = await exporterDepuisEspace({ ...doc, structure: { nomOrganisme: 'Org', afficherLogo: true, logoDataUrl: 'data:image/png;base64,####' } }, 'module1', s);
    expect(r.ok).toBe(false);
    expect(r.message).toMatch(/^Erreur export PDF : .+/);
    expect(s.enregistrerFichier).not.toHaveBeenCalled();
    const vierge = await ficheViergeDepuisEspace(m1, { nomOrganisme: 'O', afficherLogo: true, logoDataUrl: 'pas une image' }, 'portrait', s);
    expect(vierge.message).toMatch(/^Erreur export PDF : /);
  }, 60_000);

  it('print: escaped HTML page in the orientation, outcome with the label; failures reported', async () => {
    const s = services();
    const r = await imprimerDepuisEspace(doc, s);
    const html = s.imprimerPage.mock.calls[0][0] as string;
    expect(html).toContain('@page{size:A4 landscape;margin:10mm}');
    expect(html).toContain('x &amp; &lt;y&gt;');
    expect(r.message).toBe('Aperçu d’impression A4 envoyé vers l’imprimante. (Paysage (A4 horizontal))');
    const enPanne = { ...s, imprimerPage: () => { throw new Error('cadre indisponible'); } };
    expect((await imprimerDepuisEspace(doc, enPanne)).message).toBe('Erreur impression : cadre indisponible');
    const sansOrientation = await imprimerDepuisEspace({ ...doc, orientation: undefined }, s);
    expect(sansOrientation.message).toMatch(/\(Portrait \(A4 vertical\)\)$/);
  });

  it('blank sheet and training titles are saved under their names, not opened', async () => {
    const s = services();
    await exporterFicheVierge(m1, { nomOrganisme: 'O' }, 'portrait', s);
    await exporterTitreFormation({ typeTitre: 'diplome', apprenant: 'Awa', reference: 'D-1', dateReussite: '01/12/2026', dateDelivrance: '02/12/2026' }, s);
    expect(s.enregistrerFichier.mock.calls.map((c) => [c[0], c[1], c[3]])).toEqual([
      ['fiche-vierge-module1-portrait.pdf', 'application/pdf', false],
      ['Diplome-KOVALI-D-1.pdf', 'application/pdf', false],
    ]);
  }, 60_000);
});
