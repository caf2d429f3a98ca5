import { describe, expect, it } from 'vitest';
import { trouverModule, type ModuleMetier } from '../../catalogue';
import { decoderUtf8, fichesDepuisCsv, lireLignesCsv, MESSAGE_CSV_ILLISIBLE, MESSAGE_CSV_VIDE, nomFichierCsv, texteCsv } from './csv';

const mod = (id: string): ModuleMetier => trouverModule(id)!;

describe('CSV export', () => {
  it('writes BOM, full labels, ";" and CR LF, quoting cells that need it', () => {
    const m2 = mod('module2');
    const texte = texteCsv(m2, [
      { code_groupe: 'G1', intitule_groupe: 'Dit "la grande"', quantite: 12, prix_unitaire: 25000, montant_total: 300000, frais_secours: '', statut: 'Cycle en cours', observations: 'a;b\nc' },
    ]);
    expect(texte).toBe(
      '\uFEFFCode groupe;Nom du groupe / cycle;Rythme séances;Nb parts actives;Mise par part;Cagnotte / levée;Part secours / séance;Statut cycle;Règlement intérieur, pénalité de retard & mode de tirage au sort\r\n' +
        'G1;"Dit ""la grande""";;12;25000;300000;;Cycle en cours;"a;b\nc"\r\n',
    );
    expect(nomFichierCsv(m2, '28/11/2026')).toBe('module2-28-11-2026.csv');
  });

  it('imports its own export back with the same values', () => {
    const m1 = mod('module1');
    const origine = { ...m1.exemples[1], observations: 'ligne 1\nligne "2" ; fin', montant_total: 50000, reste_a_payer: 15000 };
    const lu = lireLignesCsv(texteCsv(m1, [origine]));
    expect(lu.ok).toBe(true);
    if (!lu.ok) return;
    const [fiche] = fichesDepuisCsv(m1, lu.lignes);
    for (const champ of m1.champs) expect(fiche[champ.cle]).toEqual(origine[champ.cle as keyof typeof origine]);
    expect(fiche.est_exemple).toBe(false);
  });

  it.each([
    ['=HYPERLINK("http://x";"y")', `"'=HYPERLINK(""http://x"";""y"")"`],
    ['+242 06 000', "'+242 06 000"],
    ['-1+1', "'-1+1"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ["'=déjà gardé", "''=déjà gardé"],
    ["'apostrophe seule", "'apostrophe seule"],
    ['Maman = trésorière', 'Maman = trésorière'],
  ])('text %j is written as %s, so that no spreadsheet runs it, and reads back the same', (texte, cellule) => {
    const m1 = mod('module1');
    const origine = { ...m1.exemples[1], nom_membre: texte };
    const csv = texteCsv(m1, [origine]);
    expect(csv.split('\r\n')[1].split(';')).toContain(cellule.split(';')[0]);
    const lu = lireLignesCsv(csv);
    if (!lu.ok) throw new Error(lu.message);
    expect(fichesDepuisCsv(m1, lu.lignes)[0].nom_membre).toBe(texte);
  });

  it('a negative stored number is a number, not a formula: written as it is', () => {
    const m1 = mod('module1');
    const csv = texteCsv(m1, [{ ...m1.exemples[1], reste_a_payer: -5000 }]);
    expect(csv.split('\r\n')[1].split(';')).toContain('-5000');
  });
});

describe('CSV reading', () => {
  it.each([
    ['', MESSAGE_CSV_VIDE],
    ['\uFEFFCode groupe;Statut cycle\r\n\r\n   \r\n', MESSAGE_CSV_VIDE], // header only, blank lines dropped
    ['Code groupe;Statut cycle\r\n"G1;Cycle en cours\r\n', MESSAGE_CSV_ILLISIBLE], // a quote never closed
  ])('%j is refused', (texte, message) => {
    expect(lireLignesCsv(texte)).toEqual({ ok: false, message });
  });

  it.each([
    ['a,b\n1,2', [['a', 'b'], ['1', '2']]], // no ";" in the header: ","
    ['a;b\r\n 1 , 2 ; 3 ', [['a', 'b'], ['1 , 2', '3']]], // ";" in the header wins; cells trimmed
    ['a;b\n"x""y";ab"c;d"e', [['a', 'b'], ['x"y', 'abc;de']]], // quotes anywhere in a cell
    ['a;b\n;\n', [['a', 'b'], ['', '']]],
  ])('%j', (texte, lignes) => {
    expect(lireLignesCsv(texte)).toEqual({ ok: true, lignes });
  });

  it('refuses bytes that are not UTF-8', () => {
    expect(decoderUtf8(new Uint8Array([0x43, 0x6f, 0x64, 0x65, 0xe9, 0x3b]))).toEqual({ ok: false, message: MESSAGE_CSV_ILLISIBLE });
    expect(decoderUtf8(new TextEncoder().encode('Référence'))).toEqual({ ok: true, texte: 'Référence' });
  });
});

describe('CSV import into records', () => {
  it('reads "Nb parts,Mise par part" / "2,25 000" with automatic values and computed totals', () => {
    const lu = lireLignesCsv('Nb parts,Mise par part\n2,25 000\n');
    if (!lu.ok) throw new Error(lu.message);
    const [f] = fichesDepuisCsv(mod('module1'), lu.lignes);
    expect(f.quantite).toBe(2);
    expect(f.prix_unitaire).toBe(25000);
    expect(f.montant_total).toBe(50000);
    expect(f.reste_a_payer).toBe(50000);
    expect(f.numero_recu).toMatch(/^REC-\d{4}-\d{4}$/);
    expect(f.date_seance).toMatch(/^\d{2}\/\d{2}\/\d{4}$/);
    expect(f.nom_membre).toBeUndefined(); // required fields are not checked on import
  });

  it.each([
    ['QUANTITE;prix_unitaire;montant_total', '3;abc;999', { quantite: 3, prix_unitaire: 0, montant_total: 0 }], // keys any case; computed not read
    ['nb parts;Colonne inconnue', ';x', { quantite: 0 }], // empty number cell gives 0
    ['Mise par part;Nb parts', '1 000,5', { prix_unitaire: 1000.5 }], // a missing cell leaves the field to its default
    ['Mise par part', '0x10', { prix_unitaire: 0 }],
  ])('%s / %s', (entete, ligne, attendu) => {
    const lu = lireLignesCsv(`${entete}\n${ligne}`);
    if (!lu.ok) throw new Error(lu.message);
    expect(fichesDepuisCsv(mod('module1'), lu.lignes)[0]).toMatchObject(attendu);
  });
});
