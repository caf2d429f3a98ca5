// An icon of the set, drawn in the current text colour (a mask, so both themes work).
import type { CSSProperties } from 'react';

export function Icone({ nom, taille = 20 }: { nom: string; taille?: number }) {
  const style = {
    '--kovali-icone': `url("icones/${nom}.svg")`,
    width: taille,
    height: taille,
  } as CSSProperties;
  return <span className="kovali-icone" style={style} aria-hidden="true" />;
}
