// Form display settings, backups and example records.
import { useState } from 'react';
import {
  affichageParDefaut,
  appliquerAffichageFormulaire,
  ESPACEMENT_MAX,
  ESPACEMENT_MIN,
  HAUTEUR_MAX,
  HAUTEUR_MIN,
  lireAffichageFormulaire,
  type AffichageFormulaire,
} from '../../profil/affichageFormulaire';
import { effacerExemples, genererExemples } from '../../store';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { BoutonsSauvegarde } from './emplacements';
import { stockageLocal } from '../../host/stockage';

export function CarteAffichage({ signaler }: { signaler: (message: string, erreur?: boolean) => void }) {
  const shell = useShell();
  const { dispositionTelephone: telephone, compte } = shell;
  const env = { stockage: stockageLocal(), dispositionTelephone: telephone, racine: document.documentElement };
  const [reglages, setReglages] = useState<AffichageFormulaire>(() => lireAffichageFormulaire(compte.id, env));
  const [occupe, setOccupe] = useState(false);
  const unite = telephone ? 'dp' : 'px';

  const appliquer = (r: AffichageFormulaire, choixUtilisateur: boolean) =>
    setReglages(appliquerAffichageFormulaire(r, compte.id, env, choixUtilisateur));

  const exemples = async (generer: boolean) => {
    setOccupe(true);
    const r = generer ? await genererExemples(compte.identifiant) : await effacerExemples(compte.identifiant);
    await shell.recompter();
    setOccupe(false);
    if (!r.ok) signaler(r.message, true);
    else signaler(generer ? `${r.valeur} exemples créés.` : `${r.valeur} exemples supprimés (vos fiches réelles sont préservées).`);
  };

  return (
    <section className="kovali-carte" id="rubrique-affichage" aria-labelledby="titre-affichage">
      <h2 className="kovali-titre-carte" id="titre-affichage">
        Affichage des formulaires, sauvegardes chiffrées et exemples
      </h2>
      <div className="kovali-reglages">
        <label className="kovali-champ">
          <span className="kovali-libelle">
            Hauteur ({reglages.hauteurChampPx} {unite})
          </span>
          <input
            type="range"
            min={HAUTEUR_MIN}
            max={HAUTEUR_MAX}
            value={reglages.hauteurChampPx}
            data-testid="slider-hauteur-champs"
            onChange={(e) => appliquer({ ...reglages, hauteurChampPx: Number(e.target.value) }, true)}
          />
        </label>
        <label className="kovali-champ">
          <span className="kovali-libelle">
            Écart libellé ({reglages.espacementLibellePx} {unite})
          </span>
          <input
            type="range"
            min={ESPACEMENT_MIN}
            max={ESPACEMENT_MAX}
            value={reglages.espacementLibellePx}
            data-testid="slider-espacement-libelle"
            onChange={(e) => appliquer({ ...reglages, espacementLibellePx: Number(e.target.value) }, true)}
          />
        </label>
      </div>
      <div className="kovali-apercu-form" data-testid="apercu-reglages-form">
        <p className="kovali-surtitre">Aperçu immédiat (mémorisé pour votre compte)</p>
        <label className="kovali-champ">
          <span className="kovali-libelle">Exemple de libellé</span>
          <input
            className="kovali-saisie"
            readOnly
            value={telephone ? 'Saisie 40 dp / 2 dp — compacte et confortable' : 'Saisie confortable 16 px — hauteur et espacement appliqués'}
          />
        </label>
      </div>
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-reset-reglages-form" onClick={() => appliquer(affichageParDefaut(telephone), false)}>
          <Icone nom="retablir" /> {telephone ? 'Rétablir par défaut (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
        </button>
      </div>
      <hr className="kovali-separateur" />
      {BoutonsSauvegarde && <BoutonsSauvegarde signaler={signaler} />}
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-generer-exemples" disabled={occupe} onClick={() => void exemples(true)}>
          <Icone nom="exemples" /> Générer des exemples
        </button>
        <button type="button" className="kovali-bouton kovali-bouton-danger-leger" data-testid="btn-effacer-exemples" disabled={occupe} onClick={() => void exemples(false)}>
          <Icone nom="supprimer" /> Effacer les exemples
        </button>
      </div>
    </section>
  );
}
