// The host in browser mode that end-to-end tests run against.
export const PORT_E2E = 47901;
export const JETON_E2E = 'eee0000000000000000000000000000000000000000000000000000000000eee';
export const DOSSIER_CAPTURES = 'build/captures';
