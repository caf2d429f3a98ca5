// Banners above the header: on a phone, the team connection; training mode.
import { BanniereCollaborateur } from '../rejoindre/BanniereCollaborateur';
import { useShell } from './contexte';
import { Icone } from './Icone';

export function Bannieres() {
  const { formation, definirFormation } = useShell();
  return (
    <>
      <BanniereCollaborateur />
      {formation && (
        <div className="kovali-banniere kovali-banniere-formation" role="status">
          <Icone nom="formation" />
          <span>Mode formation — Données fictives isolées</span>
          <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => definirFormation(false)}>
            Revenir au mode opérationnel
          </button>
        </div>
      )}
    </>
  );
}
