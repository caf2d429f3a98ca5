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

/** The longest side a stored picture keeps: enough for an A4 header or a stamp printed at 300 dpi. */
export const COTE_MAX_IMAGE_PX = 600;

/**
 * The picture scaled down so that its longest side is at most COTE_MAX_IMAGE_PX, before it is
 * stored: the profile travels in every team snapshot. A JPEG stays a JPEG; PNG and WebP become PNG
 * (transparency kept). A picture already small enough is returned as it is; null when the engine
 * cannot decode it.
 */
export async function reduireImage(dataUrl: string, coteMax = COTE_MAX_IMAGE_PX): Promise<string | null> {
  const image = new Image();
  try {
    image.src = dataUrl;
    await image.decode();
  } catch {
    return null;
  }
  const { naturalWidth: l, naturalHeight: h } = image;
  if (l === 0 || h === 0) return null;
  const echelle = Math.min(1, coteMax / Math.max(l, h));
  if (echelle === 1) return dataUrl;
  const toile = document.createElement('canvas');
  toile.width = Math.max(1, Math.round(l * echelle));
  toile.height = Math.max(1, Math.round(h * echelle));
  const contexte = toile.getContext('2d');
  if (!contexte) return null;
  contexte.imageSmoothingQuality = 'high';
  contexte.drawImage(image, 0, 0, toile.width, toile.height);
  return dataUrl.startsWith('data:image/jpeg') ? toile.toDataURL('image/jpeg', 0.88) : toile.toDataURL('image/png');
}
