// An icon of the set, drawn in the current text colour (a mask, so both themes work).
// The address is set inline: relative to the page, where the build puts "icones/".
import type { CSSProperties } from 'react';

export function styleIcone(nom: string, taille = 20): CSSProperties {
  const image = `url("icones/${nom}.svg")`;
  return { WebkitMaskImage: image, maskImage: image, width: taille, height: taille };
}

export function Icone({ nom, taille = 20 }: { nom: string; taille?: number }) {
  return <span className="kovali-icone" style={styleIcone(nom, taille)} aria-hidden="true" />;
}
