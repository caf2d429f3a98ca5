// The header: back and menu buttons, the application's name, and the theme, settings and lock buttons.
import { useLayoutEffect, useRef } from 'react';
import logoApplication from '../../assets/logos/application.svg';
import { LOGO_EDITEUR as logoEditeur } from '../../assets/logos/editeur';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { useShell } from './contexte';
import { ajusterTitre, type Gabarit } from './gabarit';
import { Icone } from './Icone';
import { ecranPermis } from './offre';
import type { Tiroir } from './etatShell';

function useTitreAjuste(actif: boolean) {
  const ref = useRef<HTMLHeadingElement>(null);
  useLayoutEffect(() => {
    const titre = ref.current;
    if (!titre) return;
    const ajuster = () => {
      titre.style.fontSize = '';
      titre.style.letterSpacing = '';
      if (!actif || titre.clientWidth < 40) return;
      const reglage = ajusterTitre((r) => {
        titre.style.fontSize = `${r.taillePx}px`;
        titre.style.letterSpacing = `${r.espacementEm}em`;
        return titre.scrollWidth > titre.clientWidth;
      });
      titre.style.fontSize = `${reglage.taillePx}px`;
      titre.style.letterSpacing = `${reglage.espacementEm}em`;
    };
    ajuster();
    window.addEventListener('resize', ajuster);
    return () => window.removeEventListener('resize', ajuster);
  }, [actif]);
  return ref;
}

function Marque({ gabarit }: { gabarit: Gabarit }) {
  const titre = useTitreAjuste(gabarit === 'telephone');
  return (
    <div className="kovali-marque">
      <img className="kovali-logo-app" src={logoApplication} alt="" width={36} height={36} data-testid="logo-app-hdr" />
      {gabarit === 'bureau' && (
        <span className="kovali-plaque-editeur">
          <img src={logoEditeur} alt="KOVALI" width={88} height={24} />
        </span>
      )}
      <h1 className="kovali-titre-app" ref={titre} data-testid="titre-app-header">
        {DESCRIPTEUR_APPLICATION.nom}
      </h1>
    </div>
  );
}

/** Above the first-run, lock and join screens. */
export function EnteteAcces({ gabarit }: { gabarit: Gabarit }) {
  return (
    <header className="kovali-entete">
      <Marque gabarit={gabarit} />
    </header>
  );
}

interface ProprietesEntete {
  readonly tiroir: Tiroir;
  readonly setTiroir: (t: Tiroir) => void;
  readonly barreRepliee: boolean;
  readonly basculerBarre: () => void;
}

export function Entete({ tiroir, setTiroir, barreRepliee, basculerBarre }: ProprietesEntete) {
  const shell = useShell();
  const { gabarit, theme, compte, mode } = shell;
  const collaborateur = mode.type === 'collaborateur';
  return (
    <header className="kovali-entete">
      {gabarit === 'tablette' && shell.ecran !== 'accueil' && (
        <button type="button" className="kovali-bouton-entete" aria-label="Retour" data-testid="btn-retour-header" onClick={shell.retour}>
          <Icone nom="retour" />
        </button>
      )}
      {gabarit !== 'bureau' && (
        <button
          type="button"
          className="kovali-bouton-entete kovali-bouton-modules"
          aria-label="Menu principal"
          aria-expanded={tiroir === 'modules'}
          data-testid="bouton-menu-mobile"
          onClick={() => setTiroir(tiroir === 'modules' ? null : 'modules')}
        >
          <Icone nom="menu" />
          <span className="kovali-libelle-modules">Modules</span>
        </button>
      )}
      {gabarit === 'bureau' && (
        <button type="button" className="kovali-bouton-entete kovali-bouton-repli" aria-expanded={!barreRepliee} onClick={basculerBarre}>
          <Icone nom={barreRepliee ? 'deplier' : 'replier'} />
          <span>{barreRepliee ? 'Afficher menu' : 'Masquer menu'}</span>
        </button>
      )}
      <Marque gabarit={gabarit} />
      <div className="kovali-actions-entete">
        {gabarit !== 'telephone' && (
          <button type="button" className="kovali-bouton-entete" aria-label="Changer de thème" data-testid="bouton-theme" onClick={() => shell.changerTheme()}>
            <Icone nom={theme === 'sombre' ? 'soleil' : 'lune'} />
          </button>
        )}
        {gabarit !== 'telephone' && ecranPermis('parametres', compte.droits, mode) && (
          <button type="button" className="kovali-bouton-entete" aria-label="Paramètres" data-testid="bouton-parametres" onClick={() => shell.allerA('parametres')}>
            <Icone nom="parametres" />
          </button>
        )}
        <button
          type="button"
          className="kovali-bouton-entete"
          aria-label={collaborateur ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session'}
          title={collaborateur ? `Déconnexion (${compte.identifiant})` : `Verrouiller (${compte.identifiant})`}
          data-testid="bouton-verrouiller"
          onClick={() => shell.verrouiller()}
        >
          <Icone nom={collaborateur ? 'deconnexion' : 'cadenas'} />
        </button>
      </div>
    </header>
  );
}
