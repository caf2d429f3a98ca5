// The application descriptor: constant facts about the program, shared by every subsystem.
export const DESCRIPTEUR_APPLICATION = {
  nom: 'KOVALI Moziba Pro',
  finalite:
    'Pilotez hors ligne votre tontine rotative entre commerçants, collègues ou femmes de marché : cotisations hebdomadaires, barèmes groupes, planning des levées, membres/garants et caisse de secours.',
  identifiantPaquet: 'com.kovali.moziba_pro',
  version: '1.0.1',
  codeProduit: 'MZB',
} as const;

export type DescripteurApplication = typeof DESCRIPTEUR_APPLICATION;

