import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  MESSAGE_ANNEE,
  MESSAGE_DATE_OBLIGATOIRE,
  MESSAGE_FORMAT_DATE,
  MESSAGE_JOUR,
  MESSAGE_MOIS,
  dateDuJour,
  dateIsoVersFr,
  masquerDate,
  messageDateInexistante,
  segmentDate,
  validerDate,
  validerDateEnSaisie,
} from './dates';

/** Types the keys one by one into a date input: every change goes through the mask. */
const taper = (touches: string): string => [...touches].reduce((valeur, t) => masquerDate(valeur + t), '');

describe('validerDate', () => {
  it.each([
    ['20/11/2026', { valide: true, iso: '2026-11-20' }],
    ['  20/11/2026 ', { valide: true, iso: '2026-11-20' }],
    ['29/02/2028', { valide: true, iso: '2028-02-29' }],
    ['29/02/2000', { valide: true, iso: '2000-02-29' }],
    ['31/12/2100', { valide: true, iso: '2100-12-31' }],
    ['01/01/1900', { valide: true, iso: '1900-01-01' }],
    ['29/02/2027', { valide: false, erreur: messageDateInexistante('29/02/2027') }],
    ['29/02/2100', { valide: false, erreur: messageDateInexistante('29/02/2100') }],
    ['31/04/2026', { valide: false, erreur: "La date 31/04/2026 n'existe pas dans le calendrier." }],
    [' 00/05/2026', { valide: false, erreur: messageDateInexistante('00/05/2026') }],
    ['01/01/1899', { valide: false, erreur: MESSAGE_ANNEE }],
    ['01/01/2101', { valide: false, erreur: MESSAGE_ANNEE }],
    ['15/13/2026', { valide: false, erreur: MESSAGE_MOIS }],
    ['15/00/1800', { valide: false, erreur: MESSAGE_MOIS }],
    ['2026-11-20', { valide: false, erreur: MESSAGE_FORMAT_DATE }],
    ['1/11/2026', { valide: false, erreur: MESSAGE_FORMAT_DATE }],
    ['20/11/26', { valide: false, erreur: 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).' }],
    ['', { valide: false, erreur: MESSAGE_FORMAT_DATE }],
  ])('%j → %j', (texte, attendu) => {
    expect(validerDate(texte)).toEqual(attendu);
  });
});

describe('validerDateEnSaisie', () => {
  it.each([
    ['', true, { valide: false, erreur: 'La date est obligatoire (format JJ/MM/AAAA).' }],
    ['   ', true, { valide: false, erreur: MESSAGE_DATE_OBLIGATOIRE }],
    ['', false, { valide: true }],
    ['2', true, { valide: true }],
    ['32', true, { valide: false, erreur: 'Le jour doit être compris entre 01 et 31.' }],
    ['00', true, { valide: false, erreur: MESSAGE_JOUR }],
    ['12/13', true, { valide: false, erreur: MESSAGE_MOIS }],
    ['12/00/2', true, { valide: false, erreur: MESSAGE_MOIS }],
    ['20/11/20', true, { valide: true }],
    ['31/04/2026', true, { valide: false, erreur: messageDateInexistante('31/04/2026') }],
    ['20/11/2026', false, { valide: true, iso: '2026-11-20' }],
  ])('%j (required %s) → %j', (texte, obligatoire, attendu) => {
    expect(validerDateEnSaisie(texte, obligatoire)).toEqual(attendu);
  });
});

describe('typing into a date input', () => {
  it.each([
    ['20112026', '20/11/2026', { valide: true, iso: '2026-11-20' }],
    ['32', '32', { valide: false, erreur: MESSAGE_JOUR }],
    ['1213', '12/13', { valide: false, erreur: MESSAGE_MOIS }],
    ['20-11-2026', '20/11/2026', { valide: true, iso: '2026-11-20' }],
    ['20/11/2026', '20/11/2026', { valide: true, iso: '2026-11-20' }],
    ['2011202699', '20/11/2026', { valide: true, iso: '2026-11-20' }],
  ])('typing %s shows %s', (touches, affiche, verdict) => {
    const valeur = taper(touches);
    expect(valeur).toBe(affiche);
    expect(validerDateEnSaisie(valeur, true)).toEqual(verdict);
  });

  it.each([
    ['2026-11-20', '20/11/2026'],
    [' 2026-11-20T08:30:00.000Z', '20/11/2026'],
    ['1', '1'],
    ['12', '12'],
    ['123', '12/3'],
    ['1234', '12/34'],
    ['12345', '12/34/5'],
    ['12/3a4/', '12/34'],
    ['abc', ''],
  ])('masquerDate(%j) → %j', (texte, attendu) => {
    expect(masquerDate(texte)).toBe(attendu);
  });
});

describe('other date helpers', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['2026-11-20', '20/11/2026'],
    ['2026-02-03T23:59:00Z', '03/02/2026'],
    ['20/11/2026', '20/11/2026'],
    ['', ''],
    ['2026-1-20', '2026-1-20'],
  ])('dateIsoVersFr(%j) → %j', (texte, attendu) => {
    expect(dateIsoVersFr(texte)).toBe(attendu);
  });

  it('gives today in the local calendar as JJ/MM/AAAA', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 0, 5, 23, 59));
    expect(dateDuJour()).toBe('05/01/2026');
  });

  it.each([
    [0, 0, 2], [2, 0, 2], [3, 3, 5], [5, 3, 5], [6, 6, 10], [10, 6, 10],
  ])('caret %d selects %d–%d', (position, debut, fin) => {
    expect(segmentDate(position)).toEqual({ debut, fin });
  });
});
