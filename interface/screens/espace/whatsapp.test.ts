import { describe, expect, it, vi } from 'vitest';
import { CATALOGUE } from '../../catalogue';
import { partagerFicheWhatsApp } from './whatsapp';

const module1 = CATALOGUE.find((m) => m.id === 'module1')!;
const fiche = { numero_recu: 'REC-1', nom_membre: 'Awa Moukoko', montant_verse: 25000 };

describe('partagerFicheWhatsApp', () => {
  const partager = (repertoire: () => Promise<readonly Record<string, unknown>[]>, ok = true) => {
    const ouvrirWhatsApp = vi.fn(async () => (ok ? { ok: true, message: 'ouvert' } : { ok: false, message: 'WhatsApp n’a pas pu s’ouvrir.' }));
    const r = partagerFicheWhatsApp({ structure: { nomOrganisme: 'Tontine', paysCode: 'CG' }, module: module1, fiche, devise: 'FCFA', repertoire, ouvrirWhatsApp });
    return { r, ouvrirWhatsApp };
  };

  it.each([
    ['the member’s card, typed without prefix', async () => [{ nom_complet: 'Awa Moukoko', telephone: '066123456' }], '242066123456'],
    ['no card for the member', async () => [{ nom_complet: 'Blaise Nkouka', telephone: '066123456' }], null],
    ['a directory that cannot be read', () => Promise.reject(new Error('lecture')), null],
  ])('sends to %s: %s', async (_cas, repertoire, destinataire) => {
    const { r, ouvrirWhatsApp } = partager(repertoire);
    expect(await r).toEqual({ ok: true, message: 'WhatsApp ouvert avec le récapitulatif de la fiche.' });
    expect(ouvrirWhatsApp).toHaveBeenCalledWith(expect.stringContaining('- Membre cotisant : Awa Moukoko'), destinataire);
  });

  it('says what happened when nothing could be opened', async () => {
    const { r } = partager(async () => [], false);
    expect(await r).toEqual({ ok: false, message: 'WhatsApp n’a pas pu s’ouvrir.' });
  });
});
