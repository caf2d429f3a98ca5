// CSV export and import of a module's records: the file format and the records read back from it.
import { appliquerCalculs, texteDe, type ModuleMetier } from '../../catalogue';

export const MESSAGE_CSV_VIDE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MESSAGE_CSV_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";
export const TYPE_CSV = 'text/csv;charset=utf-8';

const BOM = '\uFEFF';

// A spreadsheet runs a cell that begins with one of these as a formula. Text cells that do (after any
// apostrophes) are written behind one more apostrophe, the usual guard, and read back without it.
const DEBUT_FORMULE = /^'*[=+\-@]/;

/** The cell as written: guarded when it is text that a spreadsheet would run as a formula. */
export function texteSansFormule(valeur: unknown): string {
  const t = texteDe(valeur);
  return typeof valeur === 'string' && DEBUT_FORMULE.test(t) ? `'${t}` : t;
}

/** The text a guarded cell stands for. */
export function texteDepuisCellule(cellule: string): string {
  return cellule.startsWith("'") && DEBUT_FORMULE.test(cellule.slice(1)) ? cellule.slice(1) : cellule;
}

function celluleCsv(valeur: unknown): string {
  const t = texteSansFormule(valeur);
  return /[;"\r\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
}

/** Full labels, then one line per record in catalogue order; ";" between cells, CR LF between lines. */
export function texteCsv(module: ModuleMetier, fiches: readonly Readonly<Record<string, unknown>>[]): string {
  const lignes = [module.champs.map((c) => celluleCsv(c.libelle)).join(';')];
  for (const f of fiches) lignes.push(module.champs.map((c) => celluleCsv(f[c.cle])).join(';'));
  return BOM + lignes.join('\r\n') + '\r\n';
}

/** module1-28-11-2026.csv for today's JJ/MM/AAAA date. */
export function nomFichierCsv(module: ModuleMetier, dateFr: string): string {
  return `${module.id}-${dateFr.replace(/\//g, '-')}.csv`;
}

export type LectureCsv = { ok: true; lignes: string[][] } | { ok: false; message: string };

/**
 * Splits the text into lines of trimmed cells. A double quote opens or closes a quoted part anywhere
 * in a cell, two of them inside a quoted part stand for one; a line break inside a quoted part belongs
 * to the cell, so that a note written on several lines imports back whole. A quote left open at the
 * end of the file makes the file unreadable rather than swallowing the lines after it.
 */
export function lireLignesCsv(texte: string): LectureCsv {
  const sansBom = texte.startsWith(BOM) ? texte.slice(1) : texte;
  const premiereLigne = sansBom.split(/\r?\n/).find((l) => l.trim() !== '') ?? '';
  const separateur = premiereLigne.includes(';') ? ';' : ',';
  const lignes: string[][] = [];
  let cellules: string[] = [];
  let cellule = '';
  let entreGuillemets = false;
  let ligneVide = true;
  const finirLigne = () => {
    cellules.push(cellule.trim());
    if (!ligneVide) lignes.push(cellules);
    cellules = [];
    cellule = '';
    ligneVide = true;
  };
  for (let i = 0; i < sansBom.length; i++) {
    const c = sansBom[i];
    if (entreGuillemets) {
      if (c === '"' && sansBom[i + 1] === '"') {
        cellule += '"';
        i++;
      } else if (c === '"') entreGuillemets = false;
      else cellule += c;
      continue;
    }
    if (c === '"') {
      entreGuillemets = true;
      ligneVide = false;
    } else if (c === separateur) {
      cellules.push(cellule.trim());
      cellule = '';
      ligneVide = false;
    } else if (c === '\n' || (c === '\r' && sansBom[i + 1] === '\n')) {
      if (c === '\r') i++;
      finirLigne();
    } else {
      cellule += c;
      if (c.trim() !== '') ligneVide = false;
    }
  }
  if (entreGuillemets) return { ok: false, message: MESSAGE_CSV_ILLISIBLE };
  finirLigne();
  if (lignes.length < 2) return { ok: false, message: MESSAGE_CSV_VIDE };
  return { ok: true, lignes };
}

/** The bytes of a chosen file as text; a file that is not UTF-8 is refused, never shown garbled. */
export function decoderUtf8(octets: ArrayBuffer | Uint8Array): { ok: true; texte: string } | { ok: false; message: string } {
  try {
    return { ok: true, texte: new TextDecoder('utf-8', { fatal: true }).decode(octets) };
  } catch {
    return { ok: false, message: MESSAGE_CSV_ILLISIBLE };
  }
}

const NOMBRE = /^[-+]?(\d+\.?\d*|\.\d+)$/;

/** Whitespace removed, the first comma as a point; anything that is not a plain number is 0. */
export function nombreCsv(cellule: string): number {
  const t = cellule.replace(/\s/g, '').replace(',', '.');
  return NOMBRE.test(t) ? Number(t) : 0;
}

/**
 * New records from the data lines: cells under a header naming a field (by key or full label, any
 * case) fill it; then computed fields, then automatic values for whatever is still empty.
 */
export function fichesDepuisCsv(module: ModuleMetier, lignes: readonly (readonly string[])[]): Record<string, unknown>[] {
  const [entete, ...donnees] = lignes;
  const champsParColonne = entete.map((titre) => {
    const t = titre.toLowerCase();
    return module.champs.find((c) => c.cle.toLowerCase() === t || c.libelle.toLowerCase() === t);
  });
  return donnees.map((cellules) => {
    const fiche: Record<string, unknown> = { est_exemple: false };
    champsParColonne.forEach((champ, i) => {
      if (!champ || i >= cellules.length) return;
      fiche[champ.cle] = champ.type === 'entier' || champ.type === 'montant' ? nombreCsv(cellules[i]) : texteDepuisCellule(cellules[i]);
    });
    const calculee: Record<string, unknown> = appliquerCalculs(module, fiche);
    for (const champ of module.champs) {
      if (champ.type === 'calcule' || !champ.auto) continue;
      if (texteDe(calculee[champ.cle]).trim() === '') calculee[champ.cle] = champ.auto();
    }
    return calculee;
  });
}

/** The records a chosen file's bytes hold, or why it cannot be imported. */
export function fichesDuFichier(
  module: ModuleMetier,
  octets: ArrayBuffer | Uint8Array,
): { ok: true; fiches: Record<string, unknown>[] } | { ok: false; message: string } {
  const texte = decoderUtf8(octets);
  if (!texte.ok) return texte;
  const lu = lireLignesCsv(texte.texte);
  if (!lu.ok) return lu;
  return { ok: true, fiches: fichesDepuisCsv(module, lu.lignes) };
}

export { base64Utf8 } from '../../host/base64';
