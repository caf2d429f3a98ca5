// How the entry form lays its fields out: a width profile per field, rows of weights, and
// whole percentages per row; on phones, pairs of half-width fields.
import type { Champ } from '../../catalogue';

export type ProfilLargeur = 'compact' | 'modere' | 'genereux' | 'etendu' | 'pleine_largeur';

export interface LargeurChamp {
  readonly profil: ProfilLargeur;
  readonly poids: number;
}

export interface CelluleForm {
  readonly cle: string;
  readonly profil: ProfilLargeur;
  readonly poids: number;
  /** Whole percentage of the row; the shares of one row sum to 100. */
  readonly pct: number;
  /** Row number, from 1. */
  readonly ligne: number;
}

const sansAccents = (t: string): string => t.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();

const MOTS_PLEINE_LARGEUR =
  /observation|commentaire|remarque|notes?long|descriptionlong|protocole|programmedetail|consignes|bibliographie/;

const CLES_COMPACTES = new RegExp(
  '^(?:age|coefficient|coef|credits?(?:_ects|_valides)?|seuil(?:_alerte|_mini)?|(?:nb|nombre)_[a-z0-9_]+|' +
    'quantite(?:_stock)?|qte|effectif(?:_presents)?|nouveaux_visiteurs|taille_foyer|duree(?:_jours|_minutes)?|' +
    'heures(?:_prevues)?|temps_compose|note(?:_obtenue|_visee)?|taux|pourcent(?:age)?|rang|etage|places|chambres|' +
    'pax|score|code_postal|cp)$',
);

const MOTS_ENTIER_LARGE = [
  'kilometr', 'compteur', 'annee', 'surface', 'superficie', 'montant', 'prix', 'cout', 'valeur', 'budget',
  'solde', 'reste', 'verse', 'attendu', 'salaire', 'loyer', 'taxe',
];

const PREFIXE_REFERENCE = /^(?:code|ref|reference|numero|num|matricule)(?:_|$)/;

const MOTS_LIEU = [
  'adresse', 'rue', 'avenue', 'boulevard', 'voie', 'lieu', 'emplacement', 'etablissement', 'universite', 'centre',
  'organisme', 'prestataire', 'fournisseur', 'grossiste', 'bailleur', 'compagnie', 'hotel', 'destination', 'consulat',
  'departement', 'ministere', 'classe_therapeutique', 'categorie', 'rubrique', 'poste', 'volet', 'bloc', 'service',
  'guichet', 'chapitre', 'procedure', 'itineraire', 'trajet', 'bien', 'logement', 'immeuble', 'fonction', 'mutuelle',
  'entite',
];

const MOTS_ETENDUS = [
  'nom_complet', 'nom_prenom', 'client_nom', 'patient_nom', 'conducteur_nom', 'nom_patient', 'nom_client',
  'nom_fidele', 'nom_organisme', 'nom_structure', 'signataire_nom', 'chauffeur', 'beneficiaire', 'employe', 'salarie',
  'fidele', 'responsable', 'prescripteur', 'enseignant', 'designation', 'intitule', 'libelle', 'motif', 'sujet',
  'theme', 'objet', 'formation', 'matiere', 'medicament', 'article', 'prestation', 'evenement', 'email', 'courriel',
];

const MOTS_MODERES = [
  'ville', 'commune', 'localite', 'quartier', 'cellule', 'pays', 'zone', 'telephone', 'tel', 'whatsapp', 'date',
  'statut', 'etat', 'mode_', 'sens', 'type_', 'session', 'serie', 'niveau', 'salle', 'amphi', 'rayon', 'creneau',
  'plaque', 'immatriculation', 'lot', 'code', 'ref', 'reference', 'numero', 'num', 'matricule', 'civilite', 'sexe',
  'genre', 'pin', 'identifiant', 'kilometr', 'surface', 'superficie',
];

const contientUn = (texte: string, mots: readonly string[]): boolean => mots.some((m) => texte.includes(m));
const contientMot = (texte: string, mot: string): boolean => new RegExp(`\\b${mot}\\b`).test(texte);

/** The first rule that applies gives the field its profile and base weight. */
export function largeurChamp(champ: Champ): LargeurChamp {
  const cle = champ.cle.toLowerCase();
  const libelle = sansAccents(champ.libelle ?? '');
  if (champ.type === 'textarea' || MOTS_PLEINE_LARGEUR.test(cle.replace(/_/g, '')))
    return { profil: 'pleine_largeur', poids: 100 };
  if (CLES_COMPACTES.test(cle) || contientMot(libelle, 'age')) return { profil: 'compact', poids: 10 };
  if (champ.type === 'entier' && !contientUn(cle, MOTS_ENTIER_LARGE)) return { profil: 'compact', poids: 10 };
  if (['date', 'montant', 'calcule', 'statut'].includes(champ.type)) return { profil: 'modere', poids: 20 };
  if (PREFIXE_REFERENCE.test(cle)) return { profil: 'modere', poids: 20 };
  if (champ.type === 'select') {
    const longue = (champ.options ?? []).some((o) => o.length > 24);
    return longue || contientUn(cle, MOTS_LIEU) ? { profil: 'genereux', poids: 30 } : { profil: 'modere', poids: 20 };
  }
  if (contientUn(cle, MOTS_ETENDUS) || libelle.includes('nom complet')) return { profil: 'etendu', poids: 40 };
  if (contientUn(cle, MOTS_LIEU) || contientMot(libelle, 'adresse')) return { profil: 'genereux', poids: 30 };
  if (
    contientUn(cle, MOTS_MODERES) ||
    ['ville', 'commune', 'localite', 'telephone'].some((m) => contientMot(libelle, m))
  )
    return { profil: 'modere', poids: 20 };
  if (champ.court) return { profil: 'modere', poids: 20 };
  return { profil: 'genereux', poids: 30 };
}

interface Place {
  readonly cle: string;
  readonly profil: ProfilLargeur;
  readonly poids: number;
}

const somme = (places: readonly Place[]): number => places.reduce((t, p) => t + p.poids, 0);

function formerLignes(places: readonly Place[]): Place[][] {
  const lignes: Place[][] = [];
  for (const place of places) {
    const courante = lignes[lignes.length - 1];
    if (
      place.poids >= 100 ||
      !courante ||
      courante.some((p) => p.poids >= 100) ||
      courante.length >= 4 ||
      somme(courante) + place.poids > 100
    )
      lignes.push([place]);
    else courante.push(place);
  }
  // A lone narrow field on a row either joins the row above or borrows its last field.
  for (let i = 1; i < lignes.length; i++) {
    const ligne = lignes[i];
    const avant = lignes[i - 1];
    if (ligne.length !== 1 || ligne[0].poids > 30 || avant.some((p) => p.poids >= 100)) continue;
    if (avant.length < 4 && somme(avant) + ligne[0].poids <= 115) {
      avant.push(ligne[0]);
      lignes.splice(i, 1);
      i--;
    } else if (avant.length >= 2) {
      ligne.unshift(avant.pop() as Place);
    }
  }
  return lignes;
}

/** Whole percentages of one row's weights, summing to 100. */
export function pourcentagesLigne(poids: readonly number[]): number[] {
  if (poids.length === 1) return [100];
  const total = poids.reduce((t, p) => t + p, 0);
  if (total === 100) return [...poids];
  // Fractions are compared as integer remainders so that equal weights tie exactly.
  const parts = poids.map((p, i) => ({
    i,
    poids: p,
    pct: Math.max(10, Math.floor((p * 100) / total)),
    reste: (p * 100) % total,
  }));
  let ecart = 100 - parts.reduce((t, p) => t + p.pct, 0);
  if (ecart > 0) {
    const ordre = [...parts].sort((a, b) => b.reste - a.reste || b.poids - a.poids || a.i - b.i);
    for (let k = 0; ecart > 0; k = (k + 1) % ordre.length, ecart--) ordre[k].pct++;
  } else if (ecart < 0) {
    const ordre = [...parts].sort((a, b) => b.pct - a.pct || a.i - b.i);
    for (let tour = 0; tour < 4 && ecart < 0; tour++) {
      for (const p of ordre) {
        if (ecart >= 0) break;
        if (p.pct <= 10) continue;
        p.pct--;
        ecart++;
      }
    }
  }
  return parts.map((p) => p.pct);
}

/** The form's rows on wide screens, in field order. */
export function dispositionFormulaire(champs: readonly Champ[]): CelluleForm[] {
  const lignes = formerLignes(champs.map((c) => ({ cle: c.cle, ...largeurChamp(c) })));
  return lignes.flatMap((ligne, n) => {
    const pcts = pourcentagesLigne(ligne.map((p) => p.poids));
    return ligne.map((p, k) => ({ ...p, pct: pcts[k], ligne: n + 1 }));
  });
}

export type ColonneMobile = 'half' | 'full';

/** Phone widths: two fitting fields in a row share it; anything else takes a full row. */
export function pairesMobiles(champs: readonly Champ[], demiColonne: (c: Champ) => boolean): Map<string, ColonneMobile> {
  const resultat = new Map<string, ColonneMobile>();
  let enAttente: Champ | null = null;
  for (const champ of champs) {
    if (demiColonne(champ)) {
      if (enAttente) {
        resultat.set(enAttente.cle, 'half');
        resultat.set(champ.cle, 'half');
        enAttente = null;
      } else enAttente = champ;
    } else {
      if (enAttente) resultat.set(enAttente.cle, 'full');
      enAttente = null;
      resultat.set(champ.cle, 'full');
    }
  }
  if (enAttente) resultat.set(enAttente.cle, 'full');
  return resultat;
}
