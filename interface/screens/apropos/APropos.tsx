// What this program is, which version runs, and who publishes it.
import logoApplication from '../../assets/logos/application.svg';
import { CACHET_EDITEUR, LOGO_EDITEUR as logoEditeur, SIGNATURE_EDITEUR } from '../../assets/logos/editeur';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { EDITEUR } from '../../documents/editeur';

export function APropos() {
  const { nom, version, finalite } = DESCRIPTEUR_APPLICATION;
  return (
    <section className="kovali-carte kovali-apropos" data-testid="ecran-apropos">
      <div className="kovali-apropos-entete">
        <img className="kovali-icone-apropos" src={logoApplication} alt="" width={58} height={58} />
        <span className="kovali-plaque-editeur">
          <img src={logoEditeur} alt="Logo KOVALI" width={110} height={30} />
        </span>
        <div>
          <h2 className="kovali-titre-carte">À propos — {nom}</h2>
          <p className="kovali-discret">Version publique {version}</p>
        </div>
      </div>
      <p>{finalite}</p>
      <p className="kovali-lignes">
        <span>
          Version publique : <strong>{version}</strong>
        </span>
        <span>
          Assistance officielle KOVALI (WhatsApp) : <strong>{EDITEUR.whatsapp}</strong>
        </span>
      </p>
      <hr className="kovali-separateur" />
      <div className="kovali-carte-editeur">
        <p className="kovali-surtitre">Éditeur officiel</p>
        <p className="kovali-devise-editeur">{EDITEUR.slogan}</p>
        <p className="kovali-centre">
          POUR <strong>{EDITEUR.nom}</strong>
        </p>
        <p className="kovali-centre">Le Manager</p>
        <div className="kovali-visa-editeur">
          <img src={SIGNATURE_EDITEUR} alt="Signature officielle du Manager KOVALI" width={118} height={76} />
          <img src={CACHET_EDITEUR} alt="Cachet circulaire officiel KOVALI" width={76} height={76} />
        </div>
        <div className="kovali-filet-editeur" />
        <p className="kovali-centre kovali-signataire-editeur">{EDITEUR.signataire}</p>
      </div>
    </section>
  );
}
