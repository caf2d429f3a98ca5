import { describe, expect, it } from 'vitest';
import { chiffresNationaux, decouperMessages, lirePaiement, lirePaiements, type PaiementLu } from './lecture';

type Attendu = Omit<PaiementLu, 'texte'>;
const p = (montant: number | null, telephone: string | null, reference: string | null, date: string | null, heure: string | null, nom: string | null, operateur: PaiementLu['operateur']): Attendu => ({
  montant,
  telephone,
  reference,
  date,
  heure,
  nom,
  operateur,
});

// Wordings as operators send them, or as a phone's notification or copy mangles them.
const MESSAGES: [string, Attendu][] = [
  ['Vous avez reçu 25 000 FCFA de AWA MBEMBA (242061234567) le 14/12/2026 à 09:15. Réf: MP241214.0915.A12345. Nouveau solde: 150 000 FCFA. MTN MoMo', p(25000, '242061234567', 'MP241214.0915.A12345', '14/12/2026', '09:15', 'AWA MBEMBA', 'MTN Mobile Money')],
  ['MTN Mobile Money: Transfert recu de 15.000 F CFA du 061112233 BINTOU SAMBA. ID: 7741852963. Date 2026-12-14 10:02:11. Solde 45.000 F CFA', p(15000, '061112233', '7741852963', '14/12/2026', '10:02', 'BINTOU SAMBA', 'MTN Mobile Money')],
  ['You have received 10,000 XAF from CELINE LOEMBA 242 05 555 66 77. Transaction ID: CI241214.1130.B99881. Date: 14/12/2026 11:30. New balance: 80,000 XAF', p(10000, '242055556677', 'CI241214.1130.B99881', '14/12/2026', '11:30', 'CELINE LOEMBA', null)],
  ['Airtel Money: Vous avez recu 5000F de 044445566. Trans ID: PP261214.1200.C55512. Frais 0F. Solde: 12500F. 14/12/2026', p(5000, '044445566', 'PP261214.1200.C55512', '14/12/2026', null, null, 'Airtel Money')],
  ['Orange Money. Depot recu: 50 000 FCFA par Delphine Nganga +242 06 987 65 43, Ref. OM2612140001 le 2026-12-14', p(50000, '242069876543', 'OM2612140001', '14/12/2026', null, 'Delphine Nganga', 'Orange Money')],
  ['Wave: Vous avez reçu 7 500F de Fatou Diallo (06 222 33 44). TxnId T_ABC123456. 14/12/2026 08h45', p(7500, '062223344', 'T_ABC123456', '14/12/2026', '08:45', 'Fatou Diallo', 'Wave')],
  ['Paiement reçu XAF 12 000 de 066778899 Transaction: 99887766 le 13/12/2026', p(12000, '066778899', '99887766', '13/12/2026', null, null, null)],
  ['Received XAF 3,500.00 from +242066001122 Txn ID:AB12CD34 on 2026-12-01 18:20', p(3500, '242066001122', 'AB12CD34', '01/12/2026', '18:20', null, null)],
  ['Cash In 20000 FCFA de MME EDWIGE LOEMBA 242053334455 Ref 1234567890 Solde 20000 FCFA 01/12/2026 07:05 MTN', p(20000, '242053334455', '1234567890', '01/12/2026', '07:05', 'MME EDWIGE LOEMBA', 'MTN Mobile Money')],
  ['Transfert de 1 000 000 FCFA reçu de GILDAS OKEMBA 068889900. Référence : TRF-2026-000123. 30/11/2026 16:40', p(1000000, '068889900', 'TRF-2026-000123', '30/11/2026', '16:40', 'GILDAS OKEMBA', null)],
  ['Depot 2.500 FCFA du 061234000 REF:X9Y8Z7 14-12-2026', p(2500, '061234000', 'X9Y8Z7', '14/12/2026', null, null, null)],
  ['You received FCFA 45 000 from 0650001122 (HORTENSE BAZOLO). Ref No. MM45000HB. 2026-12-14T12:00:00', p(45000, '0650001122', 'MM45000HB', '14/12/2026', '12:00', 'HORTENSE BAZOLO', null)],
  ['Airtel Money. Transaction ID : RC240912.1010.H88112. You have received 8,000 F from 242 04 111 22 33 FULBERT SAMBA on 12/09/2026 10:10. Balance 9,000 F', p(8000, '242041112233', 'RC240912.1010.H88112', '12/09/2026', '10:10', 'FULBERT SAMBA', 'Airtel Money')],
  ['Vous avez reçu 30000 FCFA. Expéditeur : Landry Mbemba 069998877. ID transaction: 5566778899. Frais: 0 FCFA', p(30000, '069998877', '5566778899', null, null, 'Landry Mbemba', null)],
  ['Reçu 6 000 FCFA de 061010101 – Réf. 20261214ABCD – 14/12/2026 – Solde 6 000 FCFA – MoMo', p(6000, '061010101', '20261214ABCD', '14/12/2026', null, null, 'MTN Mobile Money')],
  ['Solde: 200 000 FCFA. Vous avez reçu 40 000 FCFA de Mireille Ossibi 062030405 Ref: QW12ER34', p(40000, '062030405', 'QW12ER34', null, null, 'Mireille Ossibi', null)],
  ['Frais 100 F. Vous avez recu 9 900 F de 055443322 Trans: 44556677', p(9900, '055443322', '44556677', null, null, null, null)],
  ['Orange Money: reception de 11 000 XAF de la part de 0677889900 le 05/12/2026 a 14:05 ref OM-77-88-99', p(11000, '0677889900', 'OM-77-88-99', '05/12/2026', '14:05', null, 'Orange Money')],
  ['WAVE - Paiement de 4.500 FCFA reçu de Alice Moukouri, tel 06 444 55 66, ID: W4500AM01, 2026-12-10', p(4500, '064445566', 'W4500AM01', '10/12/2026', null, 'Alice Moukouri', 'Wave')],
  ['Transaction 88001122 : 18 000 FCFA recus de 061231231 le 09/12/2026 17h30', p(18000, '061231231', '88001122', '09/12/2026', '17:30', null, null)],
  ['Money received: 2,000 FCFA. Sender: JOHN BAKALA 00242061112222. TxnId: 2026121400042', p(2000, '00242061112222', '2026121400042', null, null, 'JOHN BAKALA', null)],
  ['MTN MoMo: 13 500 FCFA recu de 06.555.44.33 Ref#55AA66BB le 14.12.2026', p(13500, '065554433', '55AA66BB', '14/12/2026', null, null, 'MTN Mobile Money')],
  ['Vous avez reçu 25000FCFA du 242061234567 Réf MP99887 14/12/2026 06:59', p(25000, '242061234567', 'MP99887', '14/12/2026', '06:59', null, null)],
  ['Airtel: recu 1 500 XAF de 052223344 trans id 1122334455 2026-12-14 20:15', p(1500, '052223344', '1122334455', '14/12/2026', '20:15', null, 'Airtel Money')],
  ['Credit de 60.000 FCFA de Pauline Nganga (+242 065 432 100) Reference: PN60K2026 le 01/01/2027', p(60000, '242065432100', 'PN60K2026', '01/01/2027', null, 'Pauline Nganga', null)],
  ['You have received 750 F from 061000000. Transaction ID 9988. Fee 0 F.', p(750, '061000000', '9988', null, null, null, null)],
  ['Depot recu 16 000 FCFA. ID: TX16000A. De: ROSINE ITOUA 064445500. 11/12/2026', p(16000, '064445500', 'TX16000A', '11/12/2026', null, 'ROSINE ITOUA', null)],
  ['Paiement Wave 5000 F recu, ref W-000-555, de 069090909 le 2026-12-12 a 09:09', p(5000, '069090909', 'W-000-555', '12/12/2026', '09:09', null, 'Wave')],
  ['Vous avez recu 22 500 FCFA de 061212121. Nouveau solde : 122 500 FCFA. Ref: ZZ2250012', p(22500, '061212121', 'ZZ2250012', null, null, null, null)],
  ['Transfer received XAF 100,000 from MARIE NZABA 242066667788 Ref MN100K on 31/12/2026 23:59 Orange', p(100000, '242066667788', 'MN100K', '31/12/2026', '23:59', 'MARIE NZABA', 'Orange Money')],
  ['Un message sans montant ni référence', p(null, null, null, null, null, null, null)],
];

describe('reading one payment message', () => {
  it.each(MESSAGES)('%s', (texte, attendu) => {
    const { texte: _t, ...lu } = lirePaiement(texte);
    expect(lu).toEqual(attendu);
  });
});

describe('cutting a paste into messages', () => {
  it('at blank lines, and between messages copied one under the other', () => {
    const colle = [MESSAGES[0]![0], '', MESSAGES[1]![0], MESSAGES[2]![0], '', '', `Vous avez reçu 3 000 FCFA de 061000001\nRéf: AA0001\n14/12/2026`].join('\r\n');
    expect(decouperMessages(colle)).toHaveLength(4);
    expect(lirePaiements(colle).map((x) => [x.montant, x.reference])).toEqual([
      [25000, 'MP241214.0915.A12345'],
      [15000, '7741852963'],
      [10000, 'CI241214.1130.B99881'],
      [3000, 'AA0001'],
    ]);
  });
});

describe('national digits', () => {
  it.each([
    ['+242 06 123 45 67', '061234567'],
    ['242061234567', '061234567'],
    ['00242 061234567', '061234567'],
    ['06 123 45 67', '061234567'],
    ['061234567', '061234567'],
  ])('%s → %s', (tel, attendu) => expect(chiffresNationaux(tel)).toBe(attendu));
});
