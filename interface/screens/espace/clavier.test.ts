import { describe, expect, it } from 'vitest';
import { actionClavier, type EtatClavier, type ToucheClavier } from './clavier';

const touche = (key: string, plus: Partial<ToucheClavier> = {}): ToucheClavier => ({ key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...plus });
const liste: EtatClavier = { vue: 'liste', recouvert: false, dansUnChamp: false, peutEcrire: true };

describe('actionClavier', () => {
  it.each([
    ['Ctrl+N on the list', touche('n', { ctrlKey: true }), liste, 'nouvelle-fiche'],
    ['Cmd+N on the list, caps lock on', touche('N', { metaKey: true }), liste, 'nouvelle-fiche'],
    ['Ctrl+N from inside the search field', touche('n', { ctrlKey: true }), { ...liste, dansUnChamp: true }, 'nouvelle-fiche'],
    ['Ctrl+N without the right to write', touche('n', { ctrlKey: true }), { ...liste, peutEcrire: false }, null],
    ['Ctrl+N while a form is open', touche('n', { ctrlKey: true }), { ...liste, vue: 'formulaire' }, null],
    ['Ctrl+Shift+N is the browser\'s', touche('N', { ctrlKey: true, shiftKey: true }), liste, null],
    ['"/" on the list', touche('/'), liste, 'rechercher'],
    ['"/" typed in a field is a character', touche('/'), { ...liste, dansUnChamp: true }, null],
    ['"/" on a record', touche('/'), { ...liste, vue: 'fiche' }, null],
    ['Échap on a record', touche('Escape'), { ...liste, vue: 'fiche' }, 'fermer'],
    ['Échap in a form field', touche('Escape'), { ...liste, vue: 'formulaire', dansUnChamp: true }, 'fermer'],
    ['Échap on the list is the shell\'s', touche('Escape'), liste, null],
    ['any key under a dialog or a drawer', touche('Escape'), { ...liste, vue: 'fiche', recouvert: true }, null],
    ['Ctrl+N under a dialog', touche('n', { ctrlKey: true }), { ...liste, recouvert: true }, null],
    ['a plain letter', touche('n'), liste, null],
  ] as const)('%s → %s', (_cas, t, etat, attendu) => {
    expect(actionClavier(t, etat)).toBe(attendu);
  });
});
