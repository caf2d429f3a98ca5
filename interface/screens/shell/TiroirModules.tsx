// The modules drawer of phones and tablets: every screen, the theme and the lock.
import { CATALOGUE } from '../../catalogue';
import { useShell } from './contexte';
import { OUTILS } from './entrees';
import { ecranPermis } from './offre';
import { EntreeTiroir, SectionTiroir, Tiroir } from './Tiroir';

export function TiroirModules({ fermer }: { fermer: () => void }) {
  const shell = useShell();
  const collaborateur = shell.mode.type === 'collaborateur';
  return (
    <Tiroir libelle="Menu principal" testid="drawer-modules" cote="gauche" fermer={fermer}>
      <SectionTiroir titre="Navigation">
        <EntreeTiroir icone="accueil" libelle="Accueil" actif={shell.ecran === 'accueil'} testid="nav-accueil" onClick={() => shell.allerA('accueil', true)} />
      </SectionTiroir>
      <SectionTiroir titre="Modules métier">
        {CATALOGUE.map((m) => (
          <EntreeTiroir
            key={m.id}
            icone={m.icone}
            libelle={m.nom}
            actif={shell.ecran === 'module' && shell.moduleId === m.id}
            testid={`nav-${m.id}`}
            onClick={() => shell.ouvrirModule(m.id)}
          />
        ))}
      </SectionTiroir>
      <SectionTiroir titre="Administration & Outils">
        {OUTILS.filter((o) => ecranPermis(o.ecran, shell.droits, shell.mode)).map((o) => (
          <EntreeTiroir key={o.ecran} icone={o.icone} libelle={o.libelle} actif={shell.ecran === o.ecran} testid={o.testid} onClick={() => shell.allerA(o.ecran)} />
        ))}
      </SectionTiroir>
      <SectionTiroir titre="Session & Affichage">
        <EntreeTiroir
          icone={shell.theme === 'sombre' ? 'soleil' : 'lune'}
          libelle={shell.theme === 'sombre' ? 'Mode clair' : 'Mode sombre'}
          testid="drawer-theme"
          onClick={() => {
            shell.changerTheme();
            fermer();
          }}
        />
        <EntreeTiroir
          icone={collaborateur ? 'deconnexion' : 'cadenas'}
          libelle={collaborateur ? 'Déconnexion Wi-Fi' : 'Verrouiller la session'}
          onClick={() => shell.verrouiller()}
        />
      </SectionTiroir>
    </Tiroir>
  );
}
