// The host in browser mode that end-to-end tests run against.
// Each developer may run the suite on a port of their own (KOVALI_PORT_E2E).
export const PORT_E2E = Number(process.env.KOVALI_PORT_E2E ?? 47901);
export const JETON_E2E = 'eee0000000000000000000000000000000000000000000000000000000000eee';
export const DOSSIER_CAPTURES = 'build/captures';
