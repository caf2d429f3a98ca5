// The phone's "Plus" drawer: the modules beyond the bottom bar, the tools, the theme and the lock.
import { CATALOGUE } from '../../catalogue';
import { useShell } from './contexte';
import { OUTILS } from './entrees';
import { ecranPermis } from './offre';
import { EntreeTiroir, SectionTiroir, Tiroir } from './Tiroir';

export const MODULES_BARRE_BAS = 3;

export function TiroirPlus({ fermer }: { fermer: () => void }) {
  const shell = useShell();
  const collaborateur = shell.mode.type === 'collaborateur';
  return (
    <Tiroir libelle="Menu Plus" testid="drawer-plus" cote="bas" fermer={fermer}>
      <SectionTiroir titre="Autres modules">
        {CATALOGUE.slice(MODULES_BARRE_BAS).map((m) => (
          <EntreeTiroir
            key={m.id}
            icone={m.icone}
            libelle={m.nomCourt}
            actif={shell.ecran === 'module' && shell.moduleId === m.id}
            testid={`plus-${m.id}`}
            onClick={() => shell.ouvrirModule(m.id)}
          />
        ))}
      </SectionTiroir>
      <SectionTiroir titre="Administration & Outils">
        <EntreeTiroir icone="accueil" libelle="Accueil" actif={shell.ecran === 'accueil'} testid="plus-accueil" onClick={() => shell.allerA('accueil', true)} />
        {OUTILS.filter((o) => ecranPermis(o.ecran, shell.droits, shell.mode)).map((o) => (
          <EntreeTiroir
            key={o.ecran}
            icone={o.icone}
            libelle={o.libelle}
            actif={shell.ecran === o.ecran}
            testid={`plus-${o.ecran}`}
            onClick={() => shell.allerA(o.ecran)}
          />
        ))}
      </SectionTiroir>
      <SectionTiroir titre="Affichage & Session">
        <EntreeTiroir
          icone={shell.theme === 'sombre' ? 'soleil' : 'lune'}
          libelle={shell.theme === 'sombre' ? 'Mode clair' : 'Mode sombre'}
          testid="plus-theme"
          onClick={() => {
            shell.changerTheme();
            fermer();
          }}
        />
        <EntreeTiroir
          icone={collaborateur ? 'deconnexion' : 'cadenas'}
          libelle={collaborateur ? 'Déconnexion Wi-Fi' : 'Verrouiller'}
          onClick={() => shell.verrouiller()}
        />
      </SectionTiroir>
    </Tiroir>
  );
}
