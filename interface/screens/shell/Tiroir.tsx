// A drawer panel over a dimmed page; a click outside or Escape closes it.
import { useEffect, type ReactNode } from 'react';
import { Icone } from './Icone';

interface ProprietesTiroir {
  readonly libelle: string;
  readonly testid: string;
  readonly cote: 'gauche' | 'bas';
  readonly fermer: () => void;
  readonly children: ReactNode;
}

export function Tiroir({ libelle, testid, cote, fermer, children }: ProprietesTiroir) {
  useEffect(() => {
    const surTouche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') fermer();
    };
    window.addEventListener('keydown', surTouche);
    return () => window.removeEventListener('keydown', surTouche);
  }, [fermer]);
  return (
    <div className="kovali-fond" onClick={fermer}>
      <nav className={`kovali-tiroir kovali-tiroir-${cote}`} aria-label={libelle} data-testid={testid} onClick={(e) => e.stopPropagation()}>
        {children}
      </nav>
    </div>
  );
}

export function SectionTiroir({ titre, children }: { titre: string; children: ReactNode }) {
  return (
    <section className="kovali-section-tiroir">
      <h2 className="kovali-titre-section">{titre}</h2>
      {children}
    </section>
  );
}

interface ProprietesEntreeTiroir {
  readonly icone: string;
  readonly libelle: string;
  readonly actif?: boolean;
  readonly testid?: string;
  readonly onClick: () => void;
}

export function EntreeTiroir({ icone, libelle, actif = false, testid, onClick }: ProprietesEntreeTiroir) {
  return (
    <button
      type="button"
      className={`kovali-entree-tiroir${actif ? ' kovali-actif' : ''}`}
      aria-current={actif ? 'page' : undefined}
      data-testid={testid}
      onClick={onClick}
    >
      <span className="kovali-pastille-icone">
        <Icone nom={icone} />
      </span>
      <span>{libelle}</span>
    </button>
  );
}
