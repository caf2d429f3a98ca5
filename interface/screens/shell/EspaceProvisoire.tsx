// Stands in for the module workspace until it lands: the module's name, count and indicators.
import { useEffect, useState } from 'react';
import { formaterMontant } from '../../catalogue/montants';
import { trouverModule, type ValeursFiche } from '../../catalogue';
import { lireFiches } from '../../store';
import { useShell } from './contexte';
import { Icone } from './Icone';

export function EspaceProvisoire() {
  const { moduleId, comptes, structure } = useShell();
  const module = trouverModule(moduleId);
  const [fiches, setFiches] = useState<readonly ValeursFiche[]>([]);
  useEffect(() => {
    if (!module) return;
    let actif = true;
    void lireFiches(module.table).then((r) => {
      if (actif && r.ok) setFiches(r.valeur.filter((f) => f.est_formation !== true));
    });
    return () => {
      actif = false;
    };
  }, [module]);
  if (!module) return null;
  return (
    <section className="kovali-carte" data-testid={`espace-${module.id}`}>
      <h2 className="kovali-titre-carte">
        <Icone nom={module.icone} /> {module.nom}
      </h2>
      <p>{comptes[module.id] ?? 0} enregistrement(s)</p>
      <div className="kovali-grille-kpi">
        {module.indicateurs.map((indicateur) => {
          const valeur = indicateur.formule(fiches);
          return (
            <div key={indicateur.libelle} className="kovali-kpi">
              <span className="kovali-kpi-libelle">{indicateur.libelle}</span>
              <strong className="kovali-kpi-valeur">{indicateur.estMontant ? formaterMontant(valeur, structure.devise) : valeur}</strong>
            </div>
          );
        })}
      </div>
    </section>
  );
}
