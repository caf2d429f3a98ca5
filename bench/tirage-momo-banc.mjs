// The draw and the Mobile Money import measured in Chromium. The draw: seed, order and dates for 500
// beneficiaries, then the 500 turns and their journal entry written in one transaction. The import:
// 2 000 pasted messages cut, read and matched (phone, then name) against 500 members, with the
// references already noted on 50 000 receipts. Prints one JSON line; exits 1 when a target is
// missed or a figure is wrong.
/* global window, performance */
import { mesurerDansPage, publierMesures } from './harnais.mjs';

const NB_TOURS = 500;
const NB_MESSAGES = 2_000;
const NB_MEMBRES = 500;
const NB_RECUS = 50_000;
const NB_MESURES = 5;
const CIBLE_MS = 1000;

const mesures = await mesurerDansPage('/bench/tirage-momo-harness/index.html', 'tirage-momo-banc', ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js', '@noble/hashes/hmac.js'], (page) =>
  page.evaluate(async ({ nTours, nMessages, nMembres, nRecus, nMesures }) => {
    const b = window.kovaliTirageMomo;
    const mediane = (t) => [...t].sort((x, y) => x - y)[Math.floor(t.length / 2)];
    const PRENOMS = ['Awa', 'Bintou', 'Céline', 'Delphine', 'Edwige', 'Fulbert', 'Gildas', 'Hortense', 'Irène', 'Jules', 'Landry', 'Mireille', 'Nadège', 'Olga', 'Pauline', 'Rosine', 'Serge', 'Thérèse', 'Ursule', 'Vivien', 'Wilfrid', 'Yvette', 'Zita', 'Arsène', 'Blaise'];
    const NOMS = ['Mbemba', 'Samba', 'Loemba', 'Nganga', 'Okemba', 'Bazolo', 'Ibara', 'Nkouka', 'Moukoko', 'Itoua', 'Ossibi', 'Bakala', 'Nzaba', 'Malonga', 'Kimbembe', 'Mabiala', 'Ngoma', 'Massamba', 'Tchicaya', 'Makosso'];
    const nom = (i) => `${PRENOMS[i % 25]} ${NOMS[Math.floor(i / 25) % 20]}`;
    const tel = (i) => `06${String(1000000 + i).padStart(7, '0')}`;

    const groupe = { id: 'g', titre: 'Tontine Banc', periodicite: 'Hebdomadaire (chaque semaine)', quantite: 12, prixUnitaire: 25000 };
    const beneficiaires = Array.from({ length: nTours }, (_, i) => nom(i % nMembres));
    const tirages = [];
    for (let k = 0; k < nMesures; k++) {
      const debut = performance.now();
      const texte = b.texteEntree({ titreGroupe: groupe.titre, dateTirage: '05/01/2027', numerosAnnonces: `${k} 17 4`, beneficiaires });
      const graine = await b.graineTirage(texte);
      const tours = b.toursDuTirage(groupe, b.ordreDepuisGraine(graine, beneficiaires).ordre, '05/01/2027');
      const r = await b.ecrireTirage(groupe, { texte, graine, beneficiaires, tours }, 'banc', false);
      if (!r.ok) throw new Error(r.message);
      if (r.valeur.fiches.length !== nTours) throw new Error('tours manquants');
      tirages.push(performance.now() - debut);
    }

    const membres = Array.from({ length: nMembres }, (_, i) => ({ nom_complet: nom(i), telephone: `+242 ${tel(i)}` }));
    const recus = Array.from({ length: nRecus }, (_, i) => ({
      nom_membre: nom(i % nMembres), date_seance: `${String((i % 28) + 1).padStart(2, '0')}/11/2026`, nom_groupe: `Tontine ${i % 7}`, numero_tour: `Semaine ${i % 52}`,
      quantite: 1, prix_unitaire: 10000, observations: i % 2 === 0 ? `Réf. Mobile Money : OLD${i}` : 'Espèces',
    }));
    // Half the messages name the payer by phone, a quarter only by name, the rest are strangers; every tenth is already recorded.
    const colle = Array.from({ length: nMessages }, (_, i) => {
      const m = i % nMembres;
      const ref = i % 10 === 0 ? `OLD${(i * 2) % nRecus}` : `MP${String(i).padStart(8, '0')}`;
      if (i % 4 < 2) return `Vous avez reçu ${10 + (i % 40)} 000 FCFA de 242${tel(m)} le 14/12/2026 à 09:15. Réf: ${ref}. Nouveau solde: 150 000 FCFA. MTN MoMo`;
      if (i % 4 === 2) return `You have received 10,000 XAF from ${nom(m).toUpperCase()}. Transaction ID: ${ref}. Date: 14/12/2026 11:30.`;
      return `Airtel Money: recu 5000F de 07${String(i).padStart(7, '0')} Trans ID: ${ref} 14/12/2026`;
    }).join('\n\n');
    const lectures = [];
    let lignes = [];
    for (let k = 0; k < nMesures; k++) {
      const debut = performance.now();
      const repertoire = new b.RepertoirePaiements(membres, recus);
      const refs = b.referencesEnregistrees(recus);
      lignes = b.proposer(b.lirePaiements(colle), repertoire, refs, null);
      lectures.push(performance.now() - debut);
    }
    return {
      tirage_ms: mediane(tirages),
      lecture_ms: mediane(lectures),
      lignes: lignes.length,
      reconnues: lignes.filter((l) => l.membre !== null).length,
      deja: lignes.filter((l) => l.dejaEnregistre).length,
    };
  }, { nTours: NB_TOURS, nMessages: NB_MESSAGES, nMembres: NB_MEMBRES, nRecus: NB_RECUS, nMesures: NB_MESURES }),
);

const justes = mesures.lignes === NB_MESSAGES && mesures.reconnues === NB_MESSAGES * 0.75 && mesures.deja === NB_MESSAGES / 10;
publierMesures(
  {
    banc: 'tirage-momo',
    tours: NB_TOURS,
    tirage_ecriture_ms: Math.round(mesures.tirage_ms),
    messages: NB_MESSAGES,
    membres: NB_MEMBRES,
    recus: NB_RECUS,
    lecture_rapprochement_ms: Math.round(mesures.lecture_ms),
    reconnues: mesures.reconnues,
    deja_enregistrees: mesures.deja,
    cible_ms: CIBLE_MS,
  },
  justes && mesures.tirage_ms < CIBLE_MS && mesures.lecture_ms < CIBLE_MS,
);
