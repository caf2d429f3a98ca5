// Screens whose content comes with later work keep their place in the frame meanwhile.
import { TABLE_ECRANS } from './ecrans';
import { useShell } from './contexte';

export function EcranAVenir() {
  const { ecran } = useShell();
  return (
    <section className="kovali-carte" data-testid={`ecran-${ecran}`}>
      <h2 className="kovali-titre-carte">{TABLE_ECRANS[ecran].titreDefaut}</h2>
      <p className="kovali-discret">Cet écran sera disponible dans une prochaine version.</p>
    </section>
  );
}
