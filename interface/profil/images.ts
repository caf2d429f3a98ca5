// Pictures for documents: only PNG, JPEG or WebP, recognised by their content, not their name.
export const MESSAGE_IMAGE_ILLISIBLE = 'Impossible de charger ce fichier image.';
export const TYPES_IMAGES_ACCEPTES = 'image/png,image/jpeg,image/webp';

const ENTETE_DATA_URL = /^data:image\/(png|jpeg|webp);base64,([A-Za-z0-9+/]+=*)$/;

function octetsDebut(base64: string, nombre: number): number[] {
  try {
    const texte = atob(base64.slice(0, Math.ceil(nombre / 3) * 4));
    return [...texte].map((c) => c.charCodeAt(0));
  } catch {
    return [];
  }
}

function commencePar(octets: readonly number[], attendu: readonly number[], decalage = 0): boolean {
  return attendu.every((o, i) => octets[decalage + i] === o);
}

/** Whether a data URL read from a chosen file holds a picture that documents can carry. */
export function estImageAcceptee(dataUrl: string): boolean {
  const trouve = ENTETE_DATA_URL.exec(dataUrl);
  if (!trouve) return false;
  const octets = octetsDebut(trouve[2] ?? '', 12);
  switch (trouve[1]) {
    case 'png':
      return commencePar(octets, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    case 'jpeg':
      return commencePar(octets, [0xff, 0xd8, 0xff]);
    default:
      return commencePar(octets, [0x52, 0x49, 0x46, 0x46]) && commencePar(octets, [0x57, 0x45, 0x42, 0x50], 8);
  }
}
