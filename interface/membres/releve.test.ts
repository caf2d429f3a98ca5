import { describe, expect, it } from 'vitest';
import { construireDefinitionPdf } from '../documents/definitionPdf';
import { construirePageImpression } from '../documents/pageImpression';
import { calculerComptes } from './comptes';
import { construireReleve } from './releve';

const [compte] = calculerComptes({
  module1: [{ id: 'c1', nom_membre: 'Awa Moukoko', numero_recu: 'REC-1', montant_total: 50000, montant_verse: 20000, reste_a_payer: 30000 }],
  module3: [{ id: 'l1', beneficiaire: 'Awa Moukoko', code_tour: 'LEV-1', montant_total: 300000, montant_verse: 250000, reste_a_payer: 50000 }],
  module4: [],
  module5: [],
});

describe('construireReleve', () => {
  const doc = { ...construireReleve(compte!, { nomOrganisme: 'Tontine des Halles' }, 'FCFA', '13/12/2026'), empreinteJournal: '42-0123456789abcdef' };

  it('lists the lines and the totals of the account', () => {
    expect(doc.titre).toBe('Relevé individuel du membre — Awa Moukoko');
    expect(doc.lignes.map((l) => l[1])).toEqual(['REC-1', 'LEV-1', '', '']);
    expect(doc.lignes.flat()).toContain('Position nette (reçu − versé) : 230 000 FCFA');
    expect(doc.ligneTotaux).toEqual(['Totaux', '', '', '50 000 FCFA', '20 000 FCFA', '250 000 FCFA', '30 000 FCFA']);
  });

  it("prints the journal's fingerprint in the PDF footer and on the printed page", () => {
    const pied = construireDefinitionPdf(doc).footer as (page: number, pages: number) => { columns: { text: string }[] };
    expect(pied(1, 1).columns[0]!.text).toBe('Empreinte du journal : 42-0123456789abcdef');
    expect(construirePageImpression(doc)).toContain('Empreinte du journal : 42-0123456789abcdef');
  });
});
