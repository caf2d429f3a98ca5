// The Mobile Money dialog: a thin view over RAPPROCHEMENT_MOBILE_MONEY.
import { useRef, useSyncExternalStore, type ChangeEvent } from 'react';
import { formaterMontant, NOMS_GROUPES } from '../../catalogue';
import { OPERATEURS, type Operateur } from '../../mobile-money/lecture';
import { COLONNES_RELEVE, LIBELLES_COLONNES } from '../../mobile-money/releve';
import { decoderUtf8, lireLignesCsv } from '../espace/csv';
import { FenetreModale } from '../actions-metier/FenetreModale';
import { RAPPROCHEMENT_MOBILE_MONEY as R } from './services';
import '../tirage/tirage.css';

export function BoutonMobileMoney({ formation }: { readonly formation: boolean }) {
  return (
    <button type="button" className="kovali-bouton-secondaire" data-testid="btn-mobile-money" onClick={() => void R.ouvrir(formation)}>
      Rapprocher Mobile Money
    </button>
  );
}

function Fenetre({ onEcrit }: { readonly onEcrit: (message: string, ok: boolean) => void }) {
  const e = useSyncExternalStore(R.abonner, R.lire);
  const fichier = useRef<HTMLInputElement>(null);

  const choisirFichier = async (ev: ChangeEvent<HTMLInputElement>) => {
    const f = ev.target.files?.[0];
    ev.target.value = '';
    if (!f) return;
    const texte = decoderUtf8(await f.arrayBuffer());
    const lu = texte.ok ? lireLignesCsv(texte.texte) : texte;
    if (lu.ok) R.ouvrirReleve(lu.lignes);
    else onEcrit(lu.message, false);
  };
  const creer = async () => {
    if (await R.creerRecus()) onEcrit(R.lire().message ?? '', true);
  };
  const entetes = e.releve?.lignes[0] ?? [];
  const aCreer = e.lignes.filter((l) => l.coche).length;

  return (
    <FenetreModale className="kovali-dialogue-tirage kovali-dialogue-momo" titre={{ id: 'titre-momo' }} testid="dialogue-mobile-money" onEchap={() => R.fermer()}>
        <h3 id="titre-momo">Rapprocher Mobile Money</h3>
        <div className="kovali-tirage-champs">
          <label>
            Opérateur (pour les messages qui ne le nomment pas)
            <select data-testid="momo-operateur" value={e.operateur} onChange={(ev) => R.choisirOperateur(ev.target.value as Operateur | '')}>
              <option value="">— Non précisé —</option>
              {OPERATEURS.map((o) => (
                <option key={o}>{o}</option>
              ))}
            </select>
          </label>
          <label>
            Messages de paiement (SMS ou notifications, un ou plusieurs, collés ensemble)
            <textarea data-testid="momo-colle" rows={5} value={e.colle} onChange={(ev) => R.modifierColle(ev.target.value)} />
          </label>
        </div>
        <div className="kovali-dialogue-actions kovali-momo-sources">
          <button type="button" className="kovali-bouton-secondaire" data-testid="momo-releve" onClick={() => fichier.current?.click()}>
            Relevé CSV…
          </button>
          <input ref={fichier} type="file" accept=".csv,text/csv" hidden data-testid="momo-fichier" onChange={(ev) => void choisirFichier(ev)} />
          <button type="button" className="kovali-bouton-principal" data-testid="momo-lire" disabled={e.enCours || e.colle.trim() === ''} onClick={() => R.lireColle()}>
            Lire les messages
          </button>
        </div>
        {e.releve && (
          <fieldset className="kovali-momo-colonnes" data-testid="momo-colonnes">
            <legend>Colonnes du relevé {e.operateur ? `(${e.operateur}, mémorisées)` : ''}</legend>
            {COLONNES_RELEVE.map((c) => (
              <label key={c}>
                {LIBELLES_COLONNES[c]}
                <select value={e.releve!.correspondance[c]} onChange={(ev) => R.changerColonne(c, Number(ev.target.value))}>
                  <option value={-1}>— Aucune —</option>
                  {entetes.map((t, i) => (
                    <option key={i} value={i}>
                      {t || `Colonne ${i + 1}`}
                    </option>
                  ))}
                </select>
              </label>
            ))}
            <button type="button" className="kovali-bouton-principal" data-testid="momo-lire-releve" onClick={() => R.lireReleve()}>
              Lire le relevé
            </button>
          </fieldset>
        )}
        {e.message && (
          <p className="kovali-message-info" role="status" data-testid="momo-message">
            {e.message}
          </p>
        )}
        {e.lignes.length > 0 && (
          <ul className="kovali-momo-lignes" data-testid="momo-lignes">
            {e.lignes.map((l, i) => (
              <li key={i} data-testid="momo-ligne" data-etat={l.dejaEnregistre ? 'deja' : l.membre ? 'reconnu' : 'inconnu'}>
                <label className="kovali-momo-coche">
                  <input type="checkbox" checked={l.coche} disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { coche: ev.target.checked })} />
                  <strong>{l.montant === null ? 'Montant ?' : formaterMontant(l.montant)}</strong>
                  {l.dejaEnregistre && <span className="kovali-momo-deja"> · déjà enregistré</span>}
                </label>
                <div className="kovali-momo-champs">
                  <select aria-label="Membre" data-testid="momo-membre" value={l.membre ?? ''} disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { membre: ev.target.value || null })}>
                    <option value="">— Membre non reconnu —</option>
                    {e.membres.map((m) => (
                      <option key={m}>{m}</option>
                    ))}
                  </select>
                  <input aria-label="Montant" inputMode="numeric" value={l.montant ?? ''} disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { montant: ev.target.value === '' ? null : Number(ev.target.value.replace(/\D/g, '')) })} />
                  <input aria-label="Référence" value={l.reference ?? ''} disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { reference: ev.target.value.trim() || null })} />
                  <input aria-label="Date" value={l.date ?? ''} placeholder="JJ/MM/AAAA" disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { date: ev.target.value.trim() || null })} />
                  <select aria-label="Opérateur" value={l.operateur ?? ''} disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { operateur: (ev.target.value || null) as Operateur | null })}>
                    <option value="">— Opérateur —</option>
                    {OPERATEURS.map((o) => (
                      <option key={o}>{o}</option>
                    ))}
                  </select>
                  <input aria-label="Groupe" list="momo-groupes" value={l.groupe} disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { groupe: ev.target.value })} />
                  <input aria-label="Tour / Semaine" value={l.tour} placeholder="Tour / Semaine" disabled={l.dejaEnregistre} onChange={(ev) => R.modifierLigne(i, { tour: ev.target.value })} />
                </div>
                <p className="kovali-discret kovali-momo-texte">{l.texte}</p>
              </li>
            ))}
          </ul>
        )}
        <datalist id="momo-groupes">
          {NOMS_GROUPES.map((g) => (
            <option key={g} value={g} />
          ))}
        </datalist>
        <div className="kovali-dialogue-actions">
          <button type="button" className="kovali-bouton-secondaire" data-testid="momo-fermer" onClick={() => R.fermer()}>
            Fermer
          </button>
          <button type="button" className="kovali-bouton-principal" data-testid="momo-creer" disabled={e.enCours || aCreer === 0} onClick={() => void creer()}>
            Créer les reçus ({aCreer})
          </button>
        </div>
    </FenetreModale>
  );
}

export function DialogueMobileMoney({ onEcrit }: { readonly onEcrit: (message: string, ok: boolean) => void }) {
  const ouvert = useSyncExternalStore(R.abonner, () => R.lire().ouvert);
  return ouvert ? <Fenetre onEcrit={onEcrit} /> : null;
}
