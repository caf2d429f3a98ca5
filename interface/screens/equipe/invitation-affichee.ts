// The invitation shown on the team screen: memory only, the last one made in this window.
import type { InvitationEquipe } from '../../access/invitation';

let affichee: InvitationEquipe | null = null;
const abonnes = new Set<() => void>();

export function invitationAffichee(): InvitationEquipe | null {
  return affichee;
}

/** Also used by the team console to rebuild the link on the server's address. */
export function definirInvitationAffichee(invitation: InvitationEquipe | null): void {
  affichee = invitation;
  for (const f of abonnes) f();
}

export function abonnerInvitationAffichee(f: () => void): () => void {
  abonnes.add(f);
  return () => {
    abonnes.delete(f);
  };
}
