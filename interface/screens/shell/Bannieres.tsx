// Banners above the header: training mode (and, on a phone, the team connection).
import { useShell } from './contexte';
import { Icone } from './Icone';

export function Bannieres() {
  const { formation, definirFormation } = useShell();
  if (!formation) return null;
  return (
    <div className="kovali-banniere kovali-banniere-formation" role="status">
      <Icone nom="formation" />
      <span>Mode formation — Données fictives isolées</span>
      <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => definirFormation(false)}>
        Revenir au mode opérationnel
      </button>
    </div>
  );
}
