// Today's fingerprint, and the check of a fingerprint printed on a document against the journal.
import { useEffect, useState } from 'react';
import { confirmerEmpreinte, lireEmpreinte, MESSAGE_EMPREINTE_ILLISIBLE, texteEmpreinte } from '../../membres/empreinte-journal';
import { lireEmpreinteJournal } from '../../membres/lecture-empreinte';
import { lireJournal } from '../../store';
import { Icone } from '../shell/Icone';

export function ConfirmationEmpreinte({ ouverture }: { ouverture: number }) {
  const [actuelle, setActuelle] = useState('');
  const [saisie, setSaisie] = useState('');
  const [resultat, setResultat] = useState<{ ok: boolean; message: string } | null>(null);
  const [occupe, setOccupe] = useState(false);

  useEffect(() => {
    let actif = true;
    void lireEmpreinteJournal().then((lu) => {
      if (actif) setActuelle(lu.ok ? texteEmpreinte(lu.valeur) : lu.message);
    });
    return () => {
      actif = false;
    };
  }, [ouverture]);

  const confirmer = async () => {
    const empreinte = lireEmpreinte(saisie);
    if (!empreinte) {
      setResultat({ ok: false, message: MESSAGE_EMPREINTE_ILLISIBLE });
      return;
    }
    setOccupe(true);
    const lu = await lireJournal();
    setOccupe(false);
    setResultat(lu.ok ? confirmerEmpreinte(lu.valeur, empreinte) : { ok: false, message: lu.message });
  };

  return (
    <div className="kovali-membres-section">
      <p className="kovali-discret">
        Empreinte du journal aujourd'hui : <code data-testid="empreinte-journal">{actuelle}</code>
      </p>
      <form
        className="kovali-barre-liste"
        onSubmit={(e) => {
          e.preventDefault();
          void confirmer();
        }}
      >
        <input
          className="kovali-recherche"
          data-testid="saisie-empreinte"
          aria-label="Empreinte imprimée sur un document"
          placeholder="Empreinte imprimée (ex. 128-0f3a9c51d2e47b86)"
          value={saisie}
          onChange={(e) => setSaisie(e.target.value)}
        />
        <button type="submit" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-confirmer-empreinte" disabled={occupe}>
          <Icone nom="certifie" /> Confirmer l'empreinte
        </button>
      </form>
      {resultat && (
        <p className={`kovali-info ${resultat.ok ? 'kovali-info-succes' : 'kovali-info-erreur'}`} role="status" data-testid="resultat-empreinte">
          {resultat.message}
        </p>
      )}
    </div>
  );
}
