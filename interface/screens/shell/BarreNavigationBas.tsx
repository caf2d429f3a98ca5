// The phone's bottom bar: the first three modules and "Plus".
import { CATALOGUE } from '../../catalogue';
import { useShell } from './contexte';
import { Icone } from './Icone';
import type { Tiroir } from './etatShell';
import { MODULES_BARRE_BAS } from './TiroirPlus';

export function BarreNavigationBas({ tiroir, setTiroir }: { tiroir: Tiroir; setTiroir: (t: Tiroir) => void }) {
  const shell = useShell();
  return (
    <nav className="kovali-barre-bas" aria-label="Navigation mobile" data-testid="barre-navigation-bas">
      {CATALOGUE.slice(0, MODULES_BARRE_BAS).map((m) => {
        const actif = shell.ecran === 'module' && shell.moduleId === m.id;
        return (
          <button
            key={m.id}
            type="button"
            className={`kovali-onglet-bas${actif ? ' kovali-actif' : ''}`}
            aria-current={actif ? 'page' : undefined}
            data-testid={`nav-bas-${m.id}`}
            onClick={() => shell.ouvrirModule(m.id)}
          >
            <Icone nom={m.icone} taille={22} />
            <span>{m.nomCourt}</span>
          </button>
        );
      })}
      <button
        type="button"
        className={`kovali-onglet-bas${tiroir === 'plus' ? ' kovali-actif' : ''}`}
        aria-expanded={tiroir === 'plus'}
        data-testid="btn-nav-plus"
        onClick={() => setTiroir(tiroir === 'plus' ? null : 'plus')}
      >
        <Icone nom="plus" taille={22} />
        <span>Plus</span>
      </button>
    </nav>
  );
}
