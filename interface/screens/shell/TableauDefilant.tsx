// The frame of every table wider than its screen: it scrolls sideways, so it takes the keyboard
// focus (arrow keys scroll it) and names itself for screen readers.
import type { ReactNode } from 'react';

export function TableauDefilant({ libelle, classe, children }: { libelle: string; classe?: string; children: ReactNode }) {
  return (
    <div className={classe ? `kovali-defilement-tableau ${classe}` : 'kovali-defilement-tableau'} tabIndex={0} role="region" aria-label={libelle}>
      {children}
    </div>
  );
}
