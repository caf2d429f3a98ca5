// The publisher of the application, as printed on training certificates and diplomas.
// The pictures are simple vector drawings of our own.

export const EDITEUR = {
  nom: 'KOVALI',
  slogan: 'Logiciels de gestion hors ligne pour les commerces et groupements',
  /** Also the number WhatsApp opens when no usable number is given. */
  whatsapp: '+242 06 500 00 00',
  signataire: 'Serge M. Nkounkou',
  villeSignature: 'Brazzaville',
} as const;

export const LOGO_EDITEUR_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 120">' +
  '<rect x="4" y="4" width="112" height="112" rx="22" fill="#1D3F91"/>' +
  '<path d="M34 26h18v30l30-30h22L70 60l36 34H83L52 64v30H34z" fill="#FFFFFF"/>' +
  '<rect x="4" y="100" width="112" height="16" rx="4" fill="#E8A808"/>' +
  '<path d="M132 40h100v10H132zM132 62h76v8H132zM132 82h90v8H132z" fill="#1D3F91"/>' +
  '</svg>';

export const SIGNATURE_EDITEUR_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 236 152">' +
  '<path d="M12 108c20-50 38-82 52-78s-8 64-20 86c18-30 40-58 54-52s-6 40 6 40 24-34 40-36 4 26 18 26 26-22 42-30" ' +
  'fill="none" stroke="#1D3F91" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>' +
  '<path d="M30 128c60-8 120-12 190-10" fill="none" stroke="#1D3F91" stroke-width="3" stroke-linecap="round"/>' +
  '</svg>';

export const CACHET_EDITEUR_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 188 188">' +
  '<circle cx="94" cy="94" r="88" fill="none" stroke="#B4232A" stroke-width="6"/>' +
  '<circle cx="94" cy="94" r="68" fill="none" stroke="#B4232A" stroke-width="3"/>' +
  '<path d="M94 44l12 34h36l-29 21 11 35-30-21-30 21 11-35-29-21h36z" fill="#B4232A"/>' +
  '<path d="M40 150h108" stroke="#B4232A" stroke-width="5"/>' +
  '</svg>';
