// The title window: an on-screen preview of a certificate or the diploma, and its PDF download.
import { useEffect, useRef, type ReactNode } from 'react';
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from '../../assets/logos/editeur';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { EDITEUR } from '../../documents/editeur';
import { estDiplome, type TitreFormation } from '../../documents/titreFormation';
import { CATALOGUE } from '../../catalogue';
import { NOTE_MAX } from '../../formation';
import { EVENEMENT_RETOUR_MODULE } from '../shell/retour';

export function declarationTitre(t: TitreFormation): string {
  const application = DESCRIPTEUR_APPLICATION.nom;
  return estDiplome(t)
    ? `${EDITEUR.nom} certifie que ${t.apprenant} a réussi l'intégralité des ${CATALOGUE.length} modules de formation à l'utilisation de ${application}.`
    : `${EDITEUR.nom} certifie que ${t.apprenant} a réussi le module « ${t.moduleNom ?? ''} » de ${application} avec la note vérifiée de ${t.note ?? 0}/${NOTE_MAX}.`;
}

interface ProprietesFenetre {
  readonly titre: TitreFormation;
  readonly occupe: boolean;
  /** The screen's message box, shown here while the window covers the screen. */
  readonly message: ReactNode;
  readonly onTelecharger: () => void;
  readonly onFermer: () => void;
}

export function FenetreTitre({ titre, occupe, message, onTelecharger, onFermer }: ProprietesFenetre) {
  const fermer = useRef<HTMLButtonElement>(null);
  const rappel = useRef(onFermer);
  rappel.current = onFermer;
  useEffect(() => {
    const precedent = document.activeElement as HTMLElement | null;
    fermer.current?.focus();
    const clavier = (e: KeyboardEvent) => {
      if (e.key === 'Escape') rappel.current();
    };
    // The back action closes the window before it leaves the screen.
    const retour = (e: Event) => {
      e.preventDefault();
      rappel.current();
    };
    document.addEventListener('keydown', clavier);
    window.addEventListener(EVENEMENT_RETOUR_MODULE, retour);
    return () => {
      document.removeEventListener('keydown', clavier);
      window.removeEventListener(EVENEMENT_RETOUR_MODULE, retour);
      precedent?.focus?.();
    };
  }, []);
  const diplome = estDiplome(titre);
  return (
    <div className="kovali-fond kovali-fond-modal">
      <div className="kovali-dialogue kovali-fenetre-titre" role="dialog" aria-modal="true" aria-label="Titre officiel KOVALI" data-testid="fenetre-titre">
        <div className="kovali-rangee-titre">
          <h2 className="kovali-titre-carte">{diplome ? 'Diplôme officiel KOVALI' : 'Certificat de réussite KOVALI'}</h2>
          <button type="button" ref={fermer} className="kovali-bouton kovali-bouton-secondaire" onClick={onFermer}>
            Fermer
          </button>
        </div>
        {message}
        <article className="kovali-titre-papier" data-testid="apercu-titre">
          <div className="kovali-titre-bande" />
          <div className="kovali-titre-entete">
            <div>
              <strong className="kovali-titre-editeur">{EDITEUR.nom}</strong>
              <span className="kovali-titre-slogan">{EDITEUR.slogan}</span>
              <span>WhatsApp officiel : {EDITEUR.whatsapp}</span>
            </div>
            <img src={LOGO_EDITEUR} alt="Logo KOVALI" width={110} height={55} />
            <div className="kovali-titre-meta">
              <strong>Réf. : {titre.reference}</strong>
              <span>Réussite : {titre.dateReussite}</span>
              <span>Délivré le : {titre.dateDelivrance}</span>
            </div>
          </div>
          <div className="kovali-titre-filet" />
          <p className="kovali-titre-intitule">
            {diplome ? 'DIPLÔME OFFICIEL KOVALI DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE'}
          </p>
          <p className="kovali-titre-apprenant">{titre.apprenant}</p>
          <p className="kovali-titre-declaration">{declarationTitre(titre)}</p>
          <div className="kovali-titre-signature">
            <span>
              Fait à {EDITEUR.villeSignature}, le {titre.dateDelivrance}
            </span>
            <strong className="kovali-titre-pour">POUR {EDITEUR.nom}</strong>
            <strong>Le Manager</strong>
            <span className="kovali-visa-editeur">
              <img src={SIGNATURE_EDITEUR} alt="Signature officielle du Manager KOVALI" width={104} height={67} />
              <img src={CACHET_EDITEUR} alt="Cachet circulaire officiel KOVALI" width={70} height={70} />
            </span>
            <span className="kovali-titre-regle-or" />
            <strong className="kovali-titre-signataire">{EDITEUR.signataire}</strong>
          </div>
        </article>
        <div className="kovali-rangee-boutons">
          <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="telecharger-titre-pdf" disabled={occupe} onClick={onTelecharger}>
            {occupe ? 'Génération du PDF…' : 'Télécharger en PDF officiel'}
          </button>
        </div>
      </div>
    </div>
  );
}
