// Record, operation and journal identifiers: random version-4 UUIDs, lower case.

const hex = (octet: number): string => octet.toString(16).padStart(2, '0');

export function nouvelUuid(): string {
  const c = globalThis.crypto;
  // randomUUID exists only in secure contexts; a phone on the local network has getRandomValues only.
  if (typeof c.randomUUID === 'function') return c.randomUUID();
  const o = c.getRandomValues(new Uint8Array(16));
  o[6] = (o[6]! & 0x0f) | 0x40;
  o[8] = (o[8]! & 0x3f) | 0x80;
  const h = Array.from(o, hex).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** The current instant as ISO 8601 UTC text with milliseconds and "Z". */
export function instantIso(): string {
  return new Date().toISOString();
}
