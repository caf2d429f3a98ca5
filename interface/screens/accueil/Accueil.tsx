// The home dashboard: who is working, the group's money, how many records, and a way into each module.
import { useState } from 'react';
import { libelleRole } from '../../access/droits';
import { CATALOGUE, DEVISE_DEFAUT } from '../../catalogue';
import { rechercherPays } from '../../profil/pays';
import { genererExemples } from '../../store';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { RappelSauvegarde } from '../parametres/RappelSauvegarde';
import { SauvegardeAutoAccueil } from '../parametres/SauvegardeAutoAccueil';
import { ArgentAccueilCarte } from './ArgentAccueil';
import { totalFiches } from './total';

export function Accueil() {
  const shell = useShell();
  const { structure, compte, comptes, gabarit, mode } = shell;
  const [occupe, setOccupe] = useState(false);
  const pays = rechercherPays(structure.paysCode).nom;
  const total = totalFiches(comptes);
  const telephone = gabarit === 'telephone';
  const peutCharger = total === 0 && mode.type === 'proprietaire' && compte.droits.peutEcrire;

  const chargerExemples = async () => {
    setOccupe(true);
    const resultat = await genererExemples(compte.identifiant);
    await shell.recompter();
    setOccupe(false);
    if (!resultat.ok) shell.afficherMessage(resultat.message, 'erreur');
  };

  return (
    <section className="kovali-accueil" data-testid="accueil">
      <RappelSauvegarde />
      <SauvegardeAutoAccueil />
      <div className="kovali-carte kovali-carte-accueil">
        <h2 className="kovali-titre-accueil">Tableau de bord — {structure.nomOrganisme}</h2>
        {telephone ? (
          <div className="kovali-puces">
            <span className="kovali-puce">
              {pays} · {structure.devise}
            </span>
            <span className="kovali-puce">
              {compte.nomComplet} ({libelleRole(compte.role)})
            </span>
          </div>
        ) : (
          <p className="kovali-discret">
            {pays} · {structure.devise} · Session : <strong>{compte.nomComplet}</strong> ({libelleRole(compte.role)})
          </p>
        )}
        <div className="kovali-rangee-boutons">
          {peutCharger && (
            <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="charger-exemples-accueil" disabled={occupe} onClick={() => void chargerExemples()}>
              <Icone nom="exemples" /> Charger des exemples (5 modules)
            </button>
          )}
          <button type="button" className="kovali-bouton kovali-bouton-secondaire" onClick={() => shell.allerA('aide')}>
            <Icone nom="guide" /> Guide interactif
          </button>
        </div>
      </div>

      <ArgentAccueilCarte devise={structure.devise || DEVISE_DEFAUT} />

      <div className="kovali-grille-kpi">
        <div className="kovali-kpi">
          <span className="kovali-kpi-libelle">Total enregistrements</span>
          <strong className="kovali-kpi-valeur" data-testid="kpi-total-fiches">
            {total}
          </strong>
        </div>
        <div className="kovali-kpi">
          <span className="kovali-kpi-libelle">Modules intégrés</span>
          <strong className="kovali-kpi-valeur">{CATALOGUE.length}</strong>
        </div>
        {mode.type === 'collaborateur' && (
          <div className="kovali-kpi">
            <span className="kovali-kpi-libelle">Mode collaborateur</span>
            <strong className="kovali-kpi-valeur kovali-kpi-texte">{shell.collaborateur?.etat.enLigne === false ? 'Hors ligne' : 'Wi-Fi synchronisé'}</strong>
          </div>
        )}
      </div>

      <div className="kovali-carte">
        <h2 className="kovali-titre-carte">Accès rapide aux cinq modules</h2>
        <div className="kovali-acces-rapide">
          {CATALOGUE.map((m) => (
            <button key={m.id} type="button" className="kovali-bouton-module" data-testid={`acces-${m.id}`} onClick={() => shell.ouvrirModule(m.id)}>
              <span className="kovali-pastille-icone">
                <Icone nom={m.icone} taille={22} />
              </span>
              <span className="kovali-nom-module">{telephone ? m.nomCourt : m.nom}</span>
              <span className="kovali-badge-compte" data-testid={`badge-${m.id}`} aria-label={`${comptes[m.id] ?? 0} enregistrement(s)`}>
                {comptes[m.id] ?? 0}
              </span>
            </button>
          ))}
        </div>
      </div>
    </section>
  );
}
