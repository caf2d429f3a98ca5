// The money that matters on the home screen: this week's contributions, the arrears, and the
// payouts, late ones first. Read after the counts are on screen, so the home screen opens as fast.
import { useEffect, useMemo, useState } from 'react';
import { formaterMontant, trouverModule } from '../../catalogue';
import { argentDesFiches, type ArgentAccueil, type LeveeResumee } from '../../tableau-bord/argent';
import { lireArgentAccueil } from '../../tableau-bord/lecture';
import { useShell } from '../shell/contexte';

type EtatArgent = { readonly etat: 'lecture' } | { readonly etat: 'pret'; readonly argent: ArgentAccueil } | { readonly etat: 'erreur'; readonly message: string };

const TABLE_COTISATIONS = trouverModule('module1')!.table;
const TABLE_LEVEES = trouverModule('module3')!.table;

function useArgent(): EtatArgent {
  const shell = useShell();
  const tables = shell.collaborateur ? shell.collaborateur.etat.tables : undefined;
  const [lu, setLu] = useState<EtatArgent>({ etat: 'lecture' });
  const surTelephone = tables !== undefined;
  useEffect(() => {
    if (surTelephone) return;
    let actif = true;
    void lireArgentAccueil().then((r) => {
      if (actif) setLu(r.ok ? { etat: 'pret', argent: r.valeur } : { etat: 'erreur', message: r.message });
    });
    return () => {
      actif = false;
    };
  }, [surTelephone]);
  // A phone has the main device's records in memory: no store to read.
  const duTelephone = useMemo<EtatArgent | null>(
    () => (tables ? { etat: 'pret', argent: argentDesFiches(tables[TABLE_COTISATIONS] ?? [], tables[TABLE_LEVEES] ?? [], new Date()) } : null),
    [tables],
  );
  if (tables === null) return { etat: 'lecture' };
  return duTelephone ?? lu;
}

function LigneLevee({ levee, devise }: { levee: LeveeResumee; devise: string }) {
  return (
    <li>
      <strong>{levee.code || 'Tour sans n°'}</strong> · {levee.date} · {levee.beneficiaire || 'Bénéficiaire non renseigné'}
      {levee.reste > 0 && <> — reste {formaterMontant(levee.reste, devise)} à remettre</>}
    </li>
  );
}

export function ArgentAccueilCarte({ devise }: { devise: string }) {
  const shell = useShell();
  const lu = useArgent();
  if (lu.etat === 'erreur') {
    return (
      <div className="kovali-info kovali-info-erreur" role="alert" data-testid="erreur-argent-accueil">
        {lu.message}
      </div>
    );
  }
  const argent = lu.etat === 'pret' ? lu.argent : null;
  const montant = (n: number | undefined) => (n === undefined ? '…' : formaterMontant(n, devise));
  const enRetard = argent?.levees.enRetard ?? [];
  return (
    <section className="kovali-carte kovali-argent-accueil" data-testid="argent-accueil" aria-labelledby="titre-argent-accueil">
      <h2 className="kovali-titre-carte" id="titre-argent-accueil">
        L'argent du groupe
      </h2>
      <p className="kovali-discret">
        {argent ? `Semaine du ${argent.semaine.premierJour} au ${argent.semaine.dernierJour}` : 'Lecture des montants…'} · montants réels, exemples et
        fiches de formation exclus.
      </p>
      <div className="kovali-grille-kpi">
        <div className="kovali-kpi">
          <span className="kovali-kpi-libelle">Cotisations attendues cette semaine</span>
          <strong className="kovali-kpi-valeur" data-testid="kpi-du-semaine">
            {montant(argent?.semaine.du)}
          </strong>
        </div>
        <div className="kovali-kpi">
          <span className="kovali-kpi-libelle">Reçues cette semaine</span>
          <strong className="kovali-kpi-valeur" data-testid="kpi-recu-semaine">
            {montant(argent?.semaine.verse)}
          </strong>
        </div>
        <div className="kovali-kpi">
          <span className="kovali-kpi-libelle">Arriérés à recouvrer</span>
          <strong className="kovali-kpi-valeur" data-testid="kpi-arrieres">
            {montant(argent?.arrieres.montant)}
          </strong>
          {argent && <span className="kovali-discret">{argent.arrieres.membres} membre(s) concerné(s)</span>}
        </div>
        <div className={`kovali-kpi${enRetard.length > 0 ? ' kovali-kpi-alerte' : ''}`}>
          <span className="kovali-kpi-libelle">Levées en retard</span>
          <strong className="kovali-kpi-valeur" data-testid="kpi-levees-retard">
            {argent ? enRetard.length : '…'}
          </strong>
        </div>
      </div>
      {enRetard.length > 0 && (
        <div className="kovali-levees-retard" role="alert" data-testid="levees-en-retard">
          <strong>Levée(s) dont la date est passée sans remise de la cagnotte :</strong>
          <ul>
            {enRetard.map((l) => (
              <LigneLevee key={l.id} levee={l} devise={devise} />
            ))}
          </ul>
        </div>
      )}
      <div data-testid="prochaines-levees">
        <strong>Prochaines levées</strong>
        {argent && argent.levees.prochaines.length === 0 ? (
          <p className="kovali-discret">Aucune levée planifiée à venir.</p>
        ) : (
          <ul>
            {(argent?.levees.prochaines ?? []).map((l) => (
              <LigneLevee key={l.id} levee={l} devise={devise} />
            ))}
          </ul>
        )}
      </div>
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="ouvrir-levees-accueil" onClick={() => shell.ouvrirModule('module3')}>
          Ouvrir le planning des levées
        </button>
      </div>
    </section>
  );
}
