import { describe, expect, it } from 'vitest';
import { empreinteCourte, horodatageAffiche, messageVerification } from './affichage';

describe('journal display', () => {
  it('shows UTC time to the second and a 12-character fingerprint', () => {
    expect(horodatageAffiche('2026-12-13T14:02:13.123Z')).toBe('2026-12-13 14:02:13');
    expect(empreinteCourte('a'.repeat(12) + 'b'.repeat(52))).toBe('aaaaaaaaaaaa');
  });

  it.each([
    [{ intact: true, total: 0 }, 'Chaîne SHA-256 intacte (0 entrées).'],
    [{ intact: true, total: 42 }, 'Chaîne SHA-256 intacte (42 entrées).'],
    [{ intact: false, total: 42, anomalieIndex: 0 }, "Anomalie détectée à l'index 0."],
    [{ intact: false, total: 42, anomalieIndex: 17 }, "Anomalie détectée à l'index 17."],
  ])('%o reads "%s"', (resultat, texte) => {
    expect(messageVerification(resultat)).toBe(texte);
  });
});
