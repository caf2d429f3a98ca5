import { describe, expect, it } from 'vitest';
import { CATALOGUE } from './catalogue';
import { largeurEm, libelleChamp, libelleCourtColonne, type ChampLibelle } from './libelles';

const libellesDuModule = (id: string, devise?: string) =>
  Object.fromEntries(
    (CATALOGUE.find((m) => m.id === id)?.champs ?? []).map((c) => [c.cle, libelleChamp(c, devise).label]),
  );

describe('form labels of the catalogue', () => {
  it.each([
    ['module1', {
      numero_recu: 'N° reçu cotisation', date_seance: 'Date séance', date_echeance: 'Prochaine séance',
      nom_membre: 'Membre cotisant', nom_groupe: 'Groupe tontine', numero_tour: 'Tour / Semaine', quantite: 'Nb parts',
      prix_unitaire: 'Mise par part (FCFA)', montant_total: 'Total dû (FCFA)', montant_verse: 'Montant versé (FCFA)',
      reste_a_payer: 'Reste / Retard (FCFA)', mode_paiement: 'Paiement', statut: 'État cotisation',
      observations: 'Réf. Mobile Money',
    }],
    ['module2', {
      code_groupe: 'Code groupe', intitule_groupe: 'Nom du groupe / cycle', periodicite: 'Rythme séances',
      quantite: 'Nb parts actives', prix_unitaire: 'Mise par part (FCFA)', montant_total: 'Cagnotte / levée (FCFA)',
      frais_secours: 'Part secours / séance (FCFA)', statut: 'Statut cycle', observations: 'Règlement intérieur',
    }],
    ['module3', {
      code_tour: 'N° ordre / tour', date_levee: 'Date levée prévue', beneficiaire: 'Bénéficiaire du tour',
      nom_groupe: 'Groupe tontine', quantite: 'Nb parts versées', prix_unitaire: 'Mise unitaire (FCFA)',
      montant_total: 'Cagnotte brute (FCFA)', montant_verse: 'Montant remis (FCFA)',
      reste_a_payer: 'Reste à remettre (FCFA)', mode_remise: 'Mode remise', statut: 'État levée',
      observations: 'Témoins présents',
    }],
    ['module4', {
      code_membre: 'N° membre', nom_complet: 'Nom complet membre', role_membre: 'Rôle dans le groupe',
      telephone: 'Téléphone / WhatsApp', activite_quartier: 'Activité & marché', nom_garant: 'Parrain / Garant moral',
      date_adhesion: 'Date adhésion', statut: 'Statut membre', observations: "Pièce d'identité",
    }],
    ['module5', {
      numero_piece: 'N° pièce caisse', date_operation: 'Date opération', type_operation: 'Type mouvement',
      libelle_operation: 'Motif & membre', montant: 'Montant (FCFA)', mode_paiement: 'Mode',
      reference_pv: 'Réf. séance / PV', statut: 'Statut', observations: 'Signatures Présidente',
    }],
  ])('%s', (id, attendus) => {
    expect(libellesDuModule(id)).toEqual(attendus);
  });

  it('puts the organisation currency after amount labels', () => {
    expect(libellesDuModule('module5', 'CDF').montant).toBe('Montant (CDF)');
  });

  it('pairs on phones exactly the short fields whose label fits half a row', () => {
    const demi = CATALOGUE.map((m) => [m.id, m.champs.filter((c) => libelleChamp(c).compatibleDemiColonne).map((c) => c.cle)]);
    expect(Object.fromEntries(demi)).toEqual({
      module1: ['date_seance', 'numero_tour', 'quantite', 'montant_total', 'mode_paiement', 'statut'],
      module2: ['code_groupe', 'statut'],
      module3: ['code_tour', 'statut'],
      module4: ['code_membre', 'date_adhesion', 'statut'],
      module5: ['numero_piece', 'date_operation', 'montant', 'mode_paiement', 'reference_pv', 'statut'],
    });
  });

  it('describes an amount field completely', () => {
    const prix = CATALOGUE[0].champs.find((c) => c.cle === 'prix_unitaire');
    expect(prix && libelleChamp(prix)).toEqual({
      label: 'Mise par part (FCFA)',
      labelComplet: 'Mise par part',
      placeholder: 'Ex. 25 000',
      hint: 'Chiffres uniquement (espaces auto)',
      tooltip: 'Mise par part — Chiffres uniquement (espaces auto)',
      largeurEmEstimee: 11.06,
      compatibleDemiColonne: false,
    });
  });
});

describe('label shortening', () => {
  it.each([
    ['Numéro de la facture', 'N° facture'],
    ["Numéro d'ordre", 'N° ordre'],
    ['NUMERO DU LOT', 'N° LOT'],
    ['Numéro de série', 'N° série'],
    ['Numérotation', 'Numérotation'],
    ["Date d'expiration du permis", 'Fin permis'],
    ["Date d’expiration de l’assurance", 'Fin assurance'],
    ['Date de mise en service', 'Date service'],
    ['Date prevue de livraison', 'Date livraison'],
    ['Montant restant a payer', 'Reste à payer'],
    ['Montant de la facture', 'Facture'],
    ['Montant des frais', 'Frais'],
    ['Quantité totale livrée', 'Qté livrée'],
    ['Nombre total de parts', 'Nb parts'],
    ['Nombre de membres', 'Nb membres'],
    ['Reference du dossier', 'Réf. dossier'],
    ["Référence d'achat", 'Réf. achat'],
    ['Fiche récapitulative des ventes', 'Fiche des ventes'],
    ['Valeur actuellement estimée', 'Valeur estimée'],
    ['Franchises déductibles admises', 'Franchises déductibles'],
    ['Coût calculé', 'Coût'],
    ['Produits concernés', 'Produits'],
    ['Solde constaté (XAF)', 'Solde'],
    ['Délai (en jours ouvrés)', 'Délai'],
    ['Nom, prénom', 'Nom, prénom'],
    ['Motif, pièce justificative et visa', 'Motif'],
    ['Observations générales du bureau et de la présidente', 'Observations générales'],
    ['Nom et prénom du garant pour le contrat', 'Nom et prénom'],
    ['Le Superintendantgénéraldesfinances adjoint', 'Le Superintendantgénéraldesfinances'],
    ['  montant   de la   cotisation  ', 'Cotisation'],
  ])('%j → %j', (libelle, attendu) => {
    expect(libelleChamp({ cle: 'x', libelle, type: 'texte' }).label).toBe(attendu);
  });

  it('adds the currency to amount fields only, after shortening', () => {
    expect(libelleChamp({ cle: 'total', libelle: 'Montant total (FCFA)', type: 'montant' }).label).toBe('Total (FCFA)');
    expect(libelleChamp({ cle: 'reste_du', libelle: 'Montant total', type: 'calcule' }, 'CDF').label).toBe('Total (CDF)');
    expect(libelleChamp({ cle: 'nb', libelle: 'Montant total', type: 'calcule' }).label).toBe('Total');
  });

  it('falls back on the key when there is no label', () => {
    expect(libelleChamp({ cle: 'code_client', type: 'texte' })).toMatchObject({ label: 'Code_client', labelComplet: 'code_client' });
  });
});

describe('placeholders, hints and widths', () => {
  it.each<[ChampLibelle, string, string]>([
    [{ cle: 'prix', libelle: 'Prix', type: 'montant' }, 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
    [{ cle: 'nb', libelle: 'Nb parts', type: 'entier' }, 'Ex. 1', 'Renseigner : nb parts'],
    [{ cle: 'telephone', libelle: 'Téléphone / WhatsApp', type: 'texte' }, 'Ex. +242 06 123 45 67', 'Renseigner : téléphone / whatsapp'],
    [{ cle: 'contact_WhatsApp', libelle: 'Contact', type: 'texte' }, 'Ex. +242 06 123 45 67', 'Renseigner : contact'],
    [{ cle: 'notes', libelle: 'Notes', type: 'textarea' }, 'Précisions ou notes (facultatif)', 'Notes facultatives'],
    [
      { cle: 'observations', libelle: 'Référence Mobile Money, pénalité éventuelle & visa trésorière', type: 'textarea' },
      'Référence Mobile Money, pénalité éventuelle & visa trésorière (facultatif)',
      'Notes facultatives',
    ],
    [{ cle: 'etat', libelle: 'État', type: 'statut', options: ['A'] }, 'Sélectionner...', 'Choisir une option'],
    [{ cle: 'total', libelle: 'Total dû', type: 'calcule' }, 'Saisir total dû', 'Calcul automatique en temps réel'],
    [{ cle: 'delai', libelle: 'Délai (jours ouvrés)', type: 'entier' }, 'Ex. 1', 'Jours ouvrés'],
    [{ cle: 'code', libelle: 'Code (auto)', type: 'texte' }, 'Saisir code', 'Renseigner : code'],
    [{ cle: 'prix', libelle: 'Prix (F CFA)', type: 'montant' }, 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
  ])('%o → placeholder %j, hint %j', (champ, placeholder, hint) => {
    const l = libelleChamp(champ);
    expect([l.placeholder, l.hint, l.tooltip]).toEqual([placeholder, hint, `${l.labelComplet} — ${hint}`]);
  });

  it.each<[ChampLibelle, number, boolean]>([
    [{ cle: 'm', libelle: 'MW@#%', type: 'date' }, 4.6, true],
    [{ cle: 'm', libelle: 'Mode', type: 'texte', court: true }, 2.6, true],
    [{ cle: 'm', libelle: 'Mode', type: 'texte' }, 2.6, false],
    [{ cle: 'm', libelle: 'Mode', type: 'texte', obligatoire: true, court: true }, 3.48, true],
    [{ cle: 'm', libelle: 'Mode', type: 'textarea', court: true }, 2.6, false],
    [{ cle: 'm', libelle: 'Mode', type: 'select', options: ['12345678901234567890'] }, 2.6, true],
    [{ cle: 'm', libelle: 'Mode', type: 'select', options: ['123456789012345678901'] }, 2.6, false],
    [{ cle: 'm', libelle: 'Date de naissance', type: 'date' }, 8.78, false],
    [{ cle: 'm', libelle: 'Date du jour', type: 'date', obligatoire: true }, 6.82, true],
  ])('%o is %d em wide, half column %s', (champ, largeur, demi) => {
    const l = libelleChamp(champ);
    expect([l.largeurEmEstimee, l.compatibleDemiColonne]).toEqual([largeur, demi]);
  });
});

describe('largeurEm', () => {
  it.each([
    ['MW@#%', 4.6],
    ['AZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜI', 12.24],
    ['mw', 1.56],
    ["il1!.,;:'’|()[] ", 5.12],
    ['frtj-/', 2.52],
    ['aé°*€', 2.8],
    ['', 0],
  ])('%j is %d em', (texte, largeur) => {
    expect(largeurEm(texte)).toBe(largeur);
  });
});

describe('phone list headers', () => {
  it.each([
    ['Immatriculation du véhicule', 'Véhicule'],
    ['Numero de facture', 'Réf.'],
    ['N° reçu cotisation', 'Réf.'],
    ['Catégorie', 'Cat.'],
    ['Conducteur principal', 'Conducteur'],
    ['Statut cycle', 'Statut'],
    ['Date séance', 'Date'],
    ['Montant réellement versé', 'Versé'],
    ['Montant attendu (FCFA)', 'Attendu'],
    ['Reste a verser', 'Arriéré'],
    ['Total des arriérés', 'Arriéré'],
    ['Solde caisse', 'Solde'],
    ['Coût total', 'Coût'],
    ['Cout total', 'Coût'],
    ['Montant remis', 'Remis'],
    ['Montant versé', 'Versé'],
    ['Prix unitaire', 'Prix'],
    ['Nb parts', 'Nb parts'],
    ['Mise par part (FCFA)', 'Mise par part'],
    ['Groupe tontine', 'Groupe'],
    ['Nom du groupe / cycle', 'Nom du group'],
    ['Bénéficiaire du tour', 'Bénéficiaire'],
  ])('%j → %j', (libelle, attendu) => {
    expect(libelleCourtColonne({ cle: 'x', libelle })).toBe(attendu);
  });
});
