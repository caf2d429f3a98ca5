// The help screen: a getting-started page and one page per module, generated from the catalogue.
import { useState } from 'react';
import { CATALOGUE, type IdModule, type ModuleMetier } from '../../catalogue';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { EDITEUR } from '../../documents/editeur';
import { documentAide, libellesChampsAide } from '../../formation';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';
import { AideTirage } from '../tirage/AideTirage';

type Onglet = 'prise-en-main' | IdModule;

function PriseEnMain() {
  return (
    <div className="kovali-pages-aide" data-testid="aide-prise-en-main">
      <div className="kovali-carte">
        <h3 className="kovali-titre-carte">1. Travail 100 % hors ligne et données locales</h3>
        <p>
          Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est requise pour saisir,
          rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.
        </p>
      </div>
      <div className="kovali-carte">
        <h3 className="kovali-titre-carte">2. Sauvegardes chiffrées et sécurité</h3>
        <p>
          Dans <strong>Paramètres</strong>, exportez régulièrement une sauvegarde chiffrée AES-256-GCM protégée par votre phrase secrète.
          Verrouillez votre session en un clic avec le bouton cadenas dans la barre supérieure.
        </p>
      </div>
    </div>
  );
}

function PageModule({ module, ouvrir }: { module: ModuleMetier; ouvrir: () => void }) {
  return (
    <div className="kovali-carte" data-testid={`aide-${module.id}`}>
      <h3 className="kovali-titre-carte">Module : {module.nom}</h3>
      <p>
        Objet géré : <strong>{module.objetCentral}</strong> · Document associé : <strong>{documentAide(module)}</strong>.
      </p>
      <ol className="kovali-etapes-aide">
        <li>
          Touchez le bouton carré <strong>« + »</strong> en haut à droite de la liste pour ouvrir le formulaire de création.
        </li>
        <li>
          Renseignez les champs obligatoires : <strong data-testid={`champs-aide-${module.id}`}>{libellesChampsAide(module).join(', ')}</strong>.
        </li>
        <li>
          Cliquez sur <strong>Ouvrir</strong> sur n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp,
          afficher l'<strong>Aperçu A4</strong>, <strong>Imprimer</strong> ou <strong>Exporter en PDF</strong>.
        </li>
        <li>
          Utilisez <strong>Fiche vierge</strong> pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, ou{' '}
          <strong>CSV</strong> pour exporter / importer vos tableaux.
        </li>
      </ol>
      <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid={`ouvrir-aide-${module.id}`} onClick={ouvrir}>
        <Icone nom={module.icone} /> Ouvrir {module.nom}
      </button>
    </div>
  );
}

export function EcranAide() {
  const shell = useShell();
  const [onglet, setOnglet] = useState<Onglet>('prise-en-main');
  const module = CATALOGUE.find((m) => m.id === onglet);
  const classeOnglet = (actif: boolean) => `kovali-bouton ${actif ? 'kovali-bouton-principal' : 'kovali-bouton-secondaire'}`;
  return (
    <section className="kovali-ecran-aide" data-testid="ecran-aide">
      <div className="kovali-carte kovali-rangee-titre">
        <div>
          <h2 className="kovali-titre-carte">Aide interactive hors ligne — {DESCRIPTEUR_APPLICATION.nom}</h2>
          <p className="kovali-discret">
            Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : <strong>{EDITEUR.whatsapp}</strong>
          </p>
        </div>
        <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid="ouvrir-formation-aide" onClick={() => shell.allerA('formation')}>
          Ouvrir la Formation
        </button>
      </div>
      <div className="kovali-onglets-aide" role="group" aria-label="Pages de l'aide">
        <button
          type="button"
          className={classeOnglet(onglet === 'prise-en-main')}
          aria-pressed={onglet === 'prise-en-main'}
          data-testid="onglet-aide-prise-en-main"
          onClick={() => setOnglet('prise-en-main')}
        >
          Prise en main
        </button>
        {CATALOGUE.map((m) => (
          <button
            key={m.id}
            type="button"
            className={classeOnglet(onglet === m.id)}
            aria-pressed={onglet === m.id}
            data-testid={`onglet-aide-${m.id}`}
            onClick={() => setOnglet(m.id)}
          >
            <Icone nom={m.icone} /> {m.nomCourt || m.nom}
          </button>
        ))}
      </div>
      {module ? <PageModule module={module} ouvrir={() => shell.ouvrirModule(module.id)} /> : <PriseEnMain />}
      {module?.id === 'module3' && <AideTirage />}
    </section>
  );
}
