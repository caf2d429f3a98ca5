// The application frame around a screen: header, side or bottom bar, drawers and the guard's dialog.
import { Suspense, useLayoutEffect } from 'react';
import { Bannieres } from './Bannieres';
import { BarreContextuelle } from './BarreContextuelle';
import { BarreLaterale } from './BarreLaterale';
import { BarreNavigationBas } from './BarreNavigationBas';
import { COMPOSANTS_ECRANS } from './composants';
import { useShell } from './contexte';
import { DialogueProtection } from './DialogueProtection';
import { TABLE_ECRANS } from './ecrans';
import { Entete } from './Entete';
import type { Tiroir } from './etatShell';
import { TiroirModules } from './TiroirModules';
import { TiroirPlus } from './TiroirPlus';

interface ProprietesCadre {
  readonly tiroir: Tiroir;
  readonly setTiroir: (t: Tiroir) => void;
  readonly barreRepliee: boolean;
  readonly basculerBarre: () => void;
  readonly clavier: boolean;
  readonly navigationEnAttente: boolean;
  readonly resoudreNavigation: (quitter: boolean) => void;
}

export function Cadre({ tiroir, setTiroir, barreRepliee, basculerBarre, clavier, navigationEnAttente, resoudreNavigation }: ProprietesCadre) {
  const shell = useShell();
  // Signed in or unlocked: the frame opens at its top, not where the access screen was scrolled to.
  useLayoutEffect(() => {
    // Not returned: Chromium's scrollTo gives a promise, which React would take for a cleanup.
    window.scrollTo(0, 0);
  }, []);
  const definition = TABLE_ECRANS[shell.ecran];
  const Contenu = COMPOSANTS_ECRANS[shell.ecran];
  const barreBasVisible =
    shell.gabarit === 'telephone' &&
    definition.afficherBarreInferieure &&
    !(shell.ecran === 'module' && shell.vueEspace !== 'liste') &&
    !clavier;
  return (
    <div
      data-historique={shell.historique.length}
      className={`kovali-cadre kovali-cadre-${shell.gabarit}${barreRepliee ? ' kovali-cadre-replie' : ''}${barreBasVisible ? ' kovali-cadre-barre-bas' : ''}`}
    >
      <Bannieres />
      <Entete tiroir={tiroir} setTiroir={setTiroir} barreRepliee={barreRepliee} basculerBarre={basculerBarre} />
      <div className="kovali-corps">
        {shell.gabarit !== 'telephone' && !(shell.gabarit === 'bureau' && barreRepliee) && <BarreLaterale />}
        <main className="kovali-principal" id="contenu-principal">
          {definition.afficherBarreContextuelle && <BarreContextuelle />}
          <Suspense fallback={<p className="kovali-chargement" role="status">Chargement de l’écran…</p>}>
            <Contenu key={shell.ecran === 'module' ? `${shell.moduleId}-${shell.formation}-${shell.visiteModule}` : shell.ecran} />
          </Suspense>
        </main>
      </div>
      {barreBasVisible && <BarreNavigationBas tiroir={tiroir} setTiroir={setTiroir} />}
      {tiroir === 'modules' && <TiroirModules fermer={() => setTiroir(null)} />}
      {tiroir === 'plus' && <TiroirPlus fermer={() => setTiroir(null)} />}
      {navigationEnAttente && <DialogueProtection resoudre={resoudreNavigation} />}
    </div>
  );
}
