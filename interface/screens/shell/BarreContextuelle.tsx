// Secondary screens: "Retour", the screen's title, and "Accueil".
import { useShell } from './contexte';
import { TABLE_ECRANS } from './ecrans';
import { Icone } from './Icone';

export function BarreContextuelle() {
  const { ecran, retour, allerA } = useShell();
  const definition = TABLE_ECRANS[ecran];
  return (
    <div className="kovali-barre-contextuelle" data-testid="barre-contextuelle-ecran">
      <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-retour-contextuel" onClick={retour}>
        <Icone nom="retour" /> Retour
      </button>
      <h2 className="kovali-titre-contextuel">{definition.titreDefaut}</h2>
      {definition.afficherBoutonAccueil ? (
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-accueil-contextuel" onClick={() => allerA('accueil', true)}>
          <Icone nom="accueil" /> Accueil
        </button>
      ) : (
        <span className="kovali-espace-contextuel" />
      )}
    </div>
  );
}
