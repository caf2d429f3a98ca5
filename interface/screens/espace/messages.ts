// What the workspace says, in the words its tests read.
export const MESSAGE_CHARGEMENT = 'Chargement des données locales...';
export const MESSAGE_AUCUN_RESULTAT = 'Aucun résultat ne correspond à votre recherche ou à vos filtres.';
export const MESSAGE_NON_APPLIQUE = 'Enregistrement non appliqué.';
export const MESSAGE_CREE = 'Enregistrement créé avec succès.';
export const MESSAGE_MODIFIE = 'Modifications enregistrées.';
