export * from './pontHote';
export * from './commandesEquipe';
export * from './sorties';
