// The home screen's line on automatic backups: when the last one was written and where.
import { lireVueSauvegardeAuto } from '../../sauvegarde-auto/etat';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { useApresSauvegardeAuto } from './useApresSauvegardeAuto';

const lire = () => lireVueSauvegardeAuto(Date.now());

export function SauvegardeAutoAccueil() {
  const shell = useShell();
  const concerne = shell.mode.type === 'proprietaire' && shell.droits.peutGererParametres;
  const [vue] = useApresSauvegardeAuto(lire, concerne);
  if (!concerne || !vue?.affiche) return null;
  const { affiche } = vue;
  return (
    <div className={`kovali-info ${affiche.avertissement ? 'kovali-info-alerte' : 'kovali-info-succes'}`} role="status" data-testid="sauvegarde-auto-accueil">
      <span className="kovali-texte-rappel">
        <Icone nom={affiche.avertissement ? 'alerte' : 'succes'} /> {affiche.texte}
      </span>
      {affiche.avertissement && (
        <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => shell.allerA('parametres')}>
          <Icone nom="parametres" taille={16} /> Ouvrir les Paramètres
        </button>
      )}
    </div>
  );
}
