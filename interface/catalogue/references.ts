// Automatic record references PREFIX-YYYY-NNNN. Not unique by design: the four digits repeat every ten seconds.
export function referenceAutomatique(prefixe: string, maintenant: Date = new Date()): string {
  const ms = String(maintenant.getTime()).padStart(4, '0');
  return `${prefixe}-${maintenant.getFullYear()}-${ms.slice(-4)}`;
}

export const generateurReference = (prefixe: string) => (): string => referenceAutomatique(prefixe);
