// The home screen's money read from the store without reading every contribution: the week's
// sessions through the date index (seven exact dates), the arrears from the members' running
// totals, the payouts from module3 (one row per turn: a small table).
import { aujourdhuiIso, joursDeLaSemaine, trouverModule } from '../catalogue';
import { enLecture, lireCumuls, lireFiches, reconstruireCumuls, TABLE_COTISATIONS, type Fiche, type ResultatStore } from '../store';
import { executer } from '../store/resultat';
import { arrieresDesCumuls, leveesAccueil, sommesSemaine, type ArgentAccueil } from './argent';

const TABLE_LEVEES = trouverModule('module3')!.table;

function lireSemaine(jours: readonly string[]): Promise<ResultatStore<Fiche[]>> {
  return executer('Lecture des cotisations de la semaine impossible', () =>
    enLecture([TABLE_COTISATIONS], async (tx) => {
      const index = tx.objectStore(TABLE_COTISATIONS).index('date_seance');
      const parJour = (await Promise.all(jours.map((j) => index.getAll(j)))) as Fiche[][];
      return parJour.flat();
    }),
  );
}

export async function lireArgentAccueil(maintenant: Date = new Date()): Promise<ResultatStore<ArgentAccueil>> {
  const jours = joursDeLaSemaine(maintenant);
  const [semaine, levees, cumuls] = await Promise.all([lireSemaine(jours), lireFiches(TABLE_LEVEES), lireCumuls()]);
  if (!semaine.ok) return semaine;
  if (!levees.ok) return levees;
  if (!cumuls.ok) return cumuls;
  let totaux = cumuls.valeur;
  if (totaux === null) {
    const refaits = await reconstruireCumuls();
    if (!refaits.ok) return refaits;
    totaux = refaits.valeur.cumuls;
  }
  return {
    ok: true,
    valeur: {
      semaine: { ...sommesSemaine(semaine.valeur), premierJour: jours[0]!, dernierJour: jours[6]! },
      arrieres: arrieresDesCumuls(totaux.values()),
      levees: leveesAccueil(levees.valeur, aujourdhuiIso(maintenant)),
    },
  };
}
