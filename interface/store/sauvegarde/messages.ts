// The texts the backup and sync package operations show: each defined once.

export const MESSAGES_SAUVEGARDE = {
  phraseTropCourte: 'La phrase de sauvegarde doit contenir au moins 6 caractères.',
  phraseTropCourteDialogue: 'La phrase secrète doit contenir au moins 6 caractères.',
  phrasesDifferentes: 'Les deux phrases ne sont pas identiques : tapez la même dans les deux champs.',
  echecSauvegarde: 'Échec de la sauvegarde.',
  restaurationInvalide: 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.',
  sauvegardeCreee: (message: string) => `Sauvegarde chiffrée AES-256-GCM créée. ${message}`,
  sauvegardeRestauree: (tables: number, lignes: number) => `Sauvegarde restaurée : ${tables} module(s), ${lignes} fiche(s).`,
  tropVolumineuse: (mo: number) =>
    `La sauvegarde pèse ${mo} Mo : c'est plus que ce navigateur peut écrire en un seul fichier. Aucun fichier n'a été écrit.`,
  iterationsInvalides: (min: number, max: number) =>
    `Le nombre d'itérations de la dérivation doit être un entier compris entre ${min} et ${max}.`,
} as const;

export const MESSAGES_PAQUET = {
  invalide: 'Fichier de synchronisation invalide.',
  exporte: (suppressions: number, message: string) =>
    `Paquet de synchronisation exporté (incluant ${suppressions} suppression(s)). ${message}`,
  synchronisation: (ajoutes: number, remplaces: number, supprimes: number, conflits: number) =>
    `Synchronisation : ${ajoutes} ajouté(s), ${remplaces} mis à jour, ${supprimes} supprimé(s), ${conflits} conflit(s) à arbitrer.`,
  echecEcriture: (cause: string) => `Import du paquet de synchronisation impossible : ${cause}. Aucune donnée n'a été modifiée.`,
} as const;
