// The side bar of tablets (narrow) and desktops: the modules' short names, so that every entry shows
// without scrolling the bar; the full name is the entry's tooltip.
import { CATALOGUE } from '../../catalogue';
import { useShell } from './contexte';
import { OUTILS } from './entrees';
import { Icone } from './Icone';
import { ecranPermis } from './offre';

export function BarreLaterale() {
  const shell = useShell();
  const etroite = shell.gabarit === 'tablette';
  const classe = (actif: boolean) => `kovali-lien-lateral${actif ? ' kovali-actif' : ''}`;
  const outils = OUTILS.filter((o) => o.ecran !== 'parametres' && ecranPermis(o.ecran, shell.droits, shell.mode));
  return (
    <nav className={`kovali-barre-laterale${etroite ? ' kovali-barre-etroite' : ''}`} aria-label="Navigation principale">
      <div className="kovali-liens-lateraux">
        <button type="button" className={classe(shell.ecran === 'accueil')} aria-current={shell.ecran === 'accueil' ? 'page' : undefined} data-testid="nav-accueil" onClick={() => shell.allerA('accueil', true)}>
          <Icone nom="accueil" />
          <span>Accueil</span>
        </button>
        {CATALOGUE.map((module) => {
          const actif = shell.ecran === 'module' && shell.moduleId === module.id;
          return (
            <button
              key={module.id}
              type="button"
              className={classe(actif)}
              aria-current={actif ? 'page' : undefined}
              data-testid={`nav-${module.id}`}
              title={module.nom}
              onClick={() => shell.ouvrirModule(module.id)}
            >
              <Icone nom={module.icone} />
              <span>{module.nomCourt}</span>
            </button>
          );
        })}
        <hr className="kovali-separateur" />
        {outils.map((o) => (
          <button
            key={o.ecran}
            type="button"
            className={classe(shell.ecran === o.ecran)}
            aria-current={shell.ecran === o.ecran ? 'page' : undefined}
            data-testid={o.testid}
            onClick={() => shell.allerA(o.ecran)}
          >
            <Icone nom={o.icone} />
            <span>{o.libelle}</span>
          </button>
        ))}
      </div>
    </nav>
  );
}
