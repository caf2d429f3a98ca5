// The organisation's name, country, signatory and the header lines of documents.
import { libellePays, TABLE_PAYS } from '../../profil/pays';
import { choisirPays, type Structure } from '../../profil/structure';
import { Icone } from '../shell/Icone';

interface Proprietes {
  readonly structure: Structure;
  readonly modifier: (s: Structure) => void;
  readonly enregistrer: () => void;
}

export function CarteIdentite({ structure, modifier, enregistrer }: Proprietes) {
  const champ = (cle: keyof Structure) => (e: { target: { value: string } }) => modifier({ ...structure, [cle]: e.target.value });
  return (
    <section className="kovali-carte" id="rubrique-identite" aria-labelledby="titre-identite">
      <h2 className="kovali-titre-carte" id="titre-identite">
        Identité de votre entreprise et documents A4
      </h2>
      <form
        className="kovali-form-parametres"
        onSubmit={(e) => {
          e.preventDefault();
          enregistrer();
        }}
      >
        <label className="kovali-champ kovali-pleine">
          <span className="kovali-libelle">Entreprise *</span>
          <input className="kovali-saisie" value={structure.nomOrganisme} onChange={champ('nomOrganisme')} data-testid="param-nom-org" />
        </label>
        <label className="kovali-champ kovali-pleine">
          <span className="kovali-libelle">Pays & devise</span>
          <select className="kovali-saisie" value={structure.paysCode} data-testid="param-pays" onChange={(e) => modifier(choisirPays(structure, e.target.value))}>
            {!TABLE_PAYS.some((p) => p.code === structure.paysCode) && <option value={structure.paysCode}>{structure.paysCode}</option>}
            {TABLE_PAYS.map((p) => (
              <option key={p.code} value={p.code}>
                {libellePays(p)}
              </option>
            ))}
          </select>
        </label>
        <label className="kovali-champ kovali-demi">
          <span className="kovali-libelle">Ville signature</span>
          <input className="kovali-saisie" value={structure.villeSignature} onChange={champ('villeSignature')} data-testid="param-ville" />
        </label>
        <label className="kovali-champ kovali-demi">
          <span className="kovali-libelle">Fonction</span>
          <input className="kovali-saisie" value={structure.signataireFonction} onChange={champ('signataireFonction')} data-testid="param-fonction" />
        </label>
        <label className="kovali-champ kovali-demi">
          <span className="kovali-libelle">Signataire</span>
          <input className="kovali-saisie" value={structure.signataireNom} onChange={champ('signataireNom')} data-testid="param-signataire" />
        </label>
        <label className="kovali-champ kovali-pleine">
          <span className="kovali-libelle">Mentions en-tête A4</span>
          <textarea className="kovali-saisie kovali-zone" rows={3} value={structure.mentionsDroite} onChange={champ('mentionsDroite')} data-testid="param-mentions" />
        </label>
        <div className="kovali-pleine">
          <button type="submit" className="kovali-bouton kovali-bouton-principal" data-testid="btn-sauver-structure">
            <Icone nom="enregistrer" /> Enregistrer l'identité
          </button>
        </div>
      </form>
    </section>
  );
}
