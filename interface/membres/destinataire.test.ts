import { describe, expect, it } from 'vitest';
import { CATALOGUE } from '../catalogue';
import { destinataireFiche } from './destinataire';

const module = (id: string) => CATALOGUE.find((m) => m.id === id)!;

const REPERTOIRE = [
  { id: 'm1', nom_complet: 'Awa Moukoko', telephone: '066123456' },
  { id: 'm2', nom_complet: 'Blaise Nkouka', telephone: '' },
  { id: 'm3', nom_complet: 'Denise Exemple', telephone: '+242 06 000 00 00', est_exemple: true },
  { id: 'm4', nom_complet: 'Jean Mabiala', telephone: '+242 06 111 11 11' },
  { id: 'm5', nom_complet: 'JEAN MABIALA', telephone: '+242 05 222 22 22' },
];

describe('destinataireFiche', () => {
  it.each([
    ['module1', { nom_membre: 'Awa Moukoko (Stand Poisson)' }, '242066123456'],
    ['module3', { beneficiaire: 'awa  moukoko' }, '242066123456'],
    ['module4', { nom_complet: 'Awa Moukoko', telephone: '05 523 45 67' }, '242055234567'],
    // No card, no number on the card, an example card, two cards that disagree: nobody.
    ['module1', { nom_membre: 'Inconnue Totale' }, null],
    ['module1', { nom_membre: 'Blaise Nkouka' }, null],
    ['module1', { nom_membre: 'Denise Exemple' }, null],
    ['module1', { nom_membre: 'Jean Mabiala' }, null],
    ['module1', { nom_membre: '' }, null],
    ['module4', { nom_complet: 'Denise Exemple', telephone: '+242 06 000 00 00', est_exemple: true }, null],
    // Group rules and the emergency fund concern no one person.
    ['module2', { intitule_groupe: 'Awa Moukoko' }, null],
    ['module5', { libelle_operation: 'Prêt — Awa Moukoko' }, null],
  ])('%s %j goes to %s', (id, fiche, attendu) => {
    expect(destinataireFiche(module(id), fiche, REPERTOIRE, '+242')).toBe(attendu);
  });
});
