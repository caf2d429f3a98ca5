// The A4 preview window: the sheet drawn at its nominal size and scaled, with paging, zoom,
// orientation switch and the document actions.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { dateDuJour } from '../catalogue';
import type { Orientation } from './preferences';
import { resteSurUneLigne, styleCellule } from './presentation';
import { fonctionSignataire, imagesSignature, nomSignataire } from './definitionPdf';
import { FORMAT_COURT, LIBELLE_ORIENTATION, MOT_ORIENTATION, SANS_VILLE } from './types';
import type { DocumentA4 } from './types';
import type { ResultatSortie } from './sortie';
import './documents.css';

export const LIGNES_PAR_PAGE: Readonly<Record<Orientation, number>> = { portrait: 16, landscape: 10 };
export const FEUILLE_PX: Readonly<Record<Orientation, { l: number; h: number }>> = {
  portrait: { l: 794, h: 1123 },
  landscape: { l: 1123, h: 794 },
};
export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
export const PAS_ZOOM = 0.12;
export type ModeAjustement = 'width' | 'page' | 'manual';

const borner = (z: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
const arrondi = (z: number, d: number) => Math.round(z * 10 ** d) / 10 ** d;

/** The zoom a fit mode asks for, or undefined when the current one should stay. */
export function calculerZoom(
  mode: ModeAjustement,
  zoom: number,
  scene: { l: number; h: number },
  feuille: { l: number; h: number },
): number {
  if (mode === 'manual') return borner(zoom);
  const dispoL = Math.max(240, scene.l - 20);
  const dispoH = Math.max(240, scene.h - 20);
  const voulu =
    mode === 'width' ? Math.min(1, arrondi(dispoL / feuille.l, 4)) : Math.min(1, arrondi(Math.min(dispoL / feuille.l, dispoH / feuille.h), 4));
  const z = borner(voulu);
  return Math.abs(z - zoom) > 0.004 ? z : zoom;
}

export function pasZoom(zoom: number, sens: 1 | -1): number {
  return borner(arrondi(zoom + sens * PAS_ZOOM, 3));
}

export function decouperPages<T>(lignes: readonly T[], parPage: number): T[][] {
  if (lignes.length <= parPage) return [[...lignes]];
  const pages: T[][] = [];
  for (let i = 0; i < lignes.length; i += parPage) pages.push(lignes.slice(i, i + parPage));
  return pages;
}

export interface ProprietesApercu {
  doc: DocumentA4;
  typeDocument: string;
  genererPdfBase64?: () => Promise<string>;
  nomFichierPdf?: string;
  onChangerOrientation: (o: Orientation) => void;
  onImprimer: () => Promise<unknown> | void;
  onTelechargerPdf: () => Promise<unknown> | void;
  onOuvrirExterne?: () => Promise<unknown> | void;
  onPartager?: () => Promise<unknown> | void;
  partagerFichier?: (nom: string, type: string, base64: string) => Promise<ResultatSortie>;
  onFermer: () => void;
  statutOperation?: string;
  /** Phone layout: the window always fills the screen. */
  telephone?: boolean;
}


export function ApercuA4(p: ProprietesApercu) {
  const { doc } = p;
  const orientation: Orientation = doc.orientation ?? 'portrait';
  const feuille = FEUILLE_PX[orientation];
  const [zoom, setZoom] = useState(1);
  const [mode, setMode] = useState<ModeAjustement>('width');
  const [pleinEcran, setPleinEcran] = useState(false);
  const [page, setPage] = useState(0);
  const [statut, setStatut] = useState('');
  const [cadre, setCadre] = useState({ l: 794, h: 1123 });
  const scene = useRef<HTMLDivElement>(null);
  const feuilleRef = useRef<HTMLDivElement>(null);

  const pages = decouperPages(doc.lignes, LIGNES_PAR_PAGE[orientation]);
  const pageAffichee = Math.min(page, pages.length - 1);
  const dernierePage = pageAffichee === pages.length - 1;

  // A new orientation or title starts again at page 1, fitted to the width.
  useEffect(() => {
    setPage(0);
    setMode('width');
  }, [orientation, doc.titre]);

  const ajuster = useCallback(() => {
    const s = scene.current;
    const f = feuilleRef.current;
    if (!s) return;
    const hauteur = Math.max(feuille.h, f?.scrollHeight ?? 0);
    setZoom((z) => {
      const nz = calculerZoom(mode, z, { l: s.clientWidth, h: s.clientHeight }, { l: feuille.l, h: hauteur });
      setCadre({ l: Math.ceil(feuille.l * nz), h: Math.ceil(hauteur * nz) });
      return nz;
    });
  }, [mode, feuille.l, feuille.h]);

  useLayoutEffect(() => {
    const id = requestAnimationFrame(ajuster);
    return () => cancelAnimationFrame(id);
  }, [ajuster, zoom, orientation, pageAffichee, pleinEcran, doc.lignes]);

  useEffect(() => {
    const s = scene.current;
    const observateur = typeof ResizeObserver === 'undefined' ? undefined : new ResizeObserver(() => requestAnimationFrame(ajuster));
    if (s) observateur?.observe(s);
    window.addEventListener('resize', ajuster);
    return () => {
      observateur?.disconnect();
      window.removeEventListener('resize', ajuster);
    };
  }, [ajuster]);

  useEffect(() => {
    const touche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') p.onFermer();
    };
    window.addEventListener('keydown', touche);
    return () => window.removeEventListener('keydown', touche);
  }, [p]);

  const mot = MOT_ORIENTATION[orientation];
  const action = async (message: string, f: () => Promise<unknown> | void) => {
    setStatut(message);
    try {
      await f();
    } finally {
      setStatut('');
    }
  };
  const partager = async () => {
    if (p.onPartager) {
      await p.onPartager();
      return;
    }
    if (!p.genererPdfBase64 || !p.partagerFichier) return;
    setStatut('Préparation du partage PDF…');
    try {
      const base64 = await p.genererPdfBase64();
      const r = await p.partagerFichier(p.nomFichierPdf ?? 'document.pdf', 'application/pdf', base64);
      setStatut(r.message);
    } catch {
      setStatut('Partage PDF impossible.');
    }
  };

  const s = doc.structure;
  const densite = doc.densiteTableau ?? 'normal';
  const images = imagesSignature(s);
  const nom = nomSignataire(s);
  const format = FORMAT_COURT[orientation];
  const debut = pages.slice(0, pageAffichee).reduce((n, pg) => n + pg.length, 0);
  const plein = pleinEcran || p.telephone === true;

  return (
    <div className="kovali-apercu-fond">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={`Visualiseur PDF A4 : ${doc.titre}`}
        data-pdf-source="a4-proportionnel"
        data-testid="visualiseur-a4-interne"
        className={`kovali-apercu${plein ? ' kovali-apercu-plein' : ''}`}
      >
        <div className="kovali-apercu-barre" data-testid="barre-doc-superieure">
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" aria-label="Retour à l'écran précédent" data-testid="doc-btn-retour" onClick={p.onFermer}>
            Retour
          </button>
          <strong className="kovali-apercu-titre">{doc.titre}</strong>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" aria-label="Fermer le visualiseur documentaire" data-testid="fermer-apercu" onClick={p.onFermer}>
            Fermer
          </button>
        </div>
        <div className="kovali-apercu-barre kovali-apercu-zoom" data-testid="barre-doc-zoom">
          <div role="group" aria-label="Orientation A4" className="kovali-groupe">
            {(['portrait', 'landscape'] as const).map((o) => (
              <button
                key={o}
                type="button"
                aria-pressed={orientation === o}
                data-testid={`orientation-apercu-${o}`}
                className={orientation === o ? 'kovali-bouton-principal' : 'kovali-bouton-secondaire kovali-bouton-petit'}
                onClick={() => p.onChangerOrientation(o)}
              >
                {MOT_ORIENTATION[o]}
              </button>
            ))}
          </div>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" aria-label="Zoom arrière" data-testid="doc-zoom-moins" onClick={() => { setMode('manual'); setZoom((z) => pasZoom(z, -1)); }}>
            −
          </button>
          <span data-testid="doc-zoom-pct">{Math.round(zoom * 100)} %</span>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" aria-label="Zoom avant" data-testid="doc-zoom-plus" onClick={() => { setMode('manual'); setZoom((z) => pasZoom(z, 1)); }}>
            +
          </button>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" title="Ajuster à la largeur" data-testid="doc-zoom-fit" aria-pressed={mode === 'width'} onClick={() => setMode('width')}>
            Largeur
          </button>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" title="Ajuster à la page entière" data-testid="doc-zoom-page" aria-pressed={mode === 'page'} onClick={() => setMode('page')}>
            Page
          </button>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" data-testid="doc-plein-ecran" onClick={() => setPleinEcran((v) => !v)}>
            {pleinEcran ? 'Réduire' : 'Plein écran'}
          </button>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" data-testid="doc-page-prec" disabled={pageAffichee === 0} onClick={() => setPage(pageAffichee - 1)}>
            Préc.
          </button>
          <span data-testid="doc-page-ind">
            Page {pageAffichee + 1} / {pages.length}
          </span>
          <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" data-testid="doc-page-suiv" disabled={dernierePage} onClick={() => setPage(pageAffichee + 1)}>
            Suiv.
          </button>
        </div>
        <div className="kovali-apercu-scene" ref={scene}>
          <div className="kovali-apercu-cadre" style={{ width: cadre.l, height: cadre.h }}>
            <div
              ref={feuilleRef}
              className={`kovali-feuille-a4 kovali-feuille-${orientation}`}
              data-testid="apercu-feuille-a4"
              data-orientation={orientation}
              style={{ width: feuille.l, minHeight: feuille.h, transform: `scale(${zoom})` }}
            >
              <div className="kovali-feuille-bande" />
              <div className="kovali-feuille-entete" data-testid="doc-a4-header-3col">
                <div>
                  <div className="kovali-feuille-org">{s.nomOrganisme}</div>
                  {(s.niveaux ?? []).map((n, i) => (
                    <div key={i} className="kovali-feuille-niveau">
                      {n}
                    </div>
                  ))}
                </div>
                <div className="kovali-feuille-logo">{s.afficherLogo && s.logoDataUrl ? <img src={s.logoDataUrl} alt="Logo entreprise" /> : null}</div>
                <div className="kovali-feuille-meta">
                  {(s.mentionsDroite ?? '').split('\n').filter((l) => l.trim() !== '').map((l, i) => (
                    <div key={i}>{l}</div>
                  ))}
                  {doc.reference ? <div>Réf. : {doc.reference}</div> : null}
                  <div>Date : {doc.dateDocument || dateDuJour()}</div>
                  <div>Format : {format}</div>
                </div>
              </div>
              <h2 className="kovali-feuille-titre">{doc.titre.toUpperCase()}</h2>
              <p className="kovali-feuille-format">
                Format {LIBELLE_ORIENTATION[orientation]} ({orientation === 'portrait' ? '210 × 297 mm' : '297 × 210 mm'})
                {doc.entetes.length > 0 ? ` · ${doc.entetes.length} colonnes` : ''}
              </p>
              {pageAffichee === 0 && doc.rubriques && doc.rubriques.length > 0 && (
                <dl className="kovali-feuille-rubriques" data-testid="apercu-rubriques">
                  {doc.rubriques.map((r) => (
                    <div key={r.libelle}>
                      <dt>{r.libelle}</dt>
                      <dd>{r.valeur}</dd>
                    </div>
                  ))}
                </dl>
              )}
              {doc.entetes.length > 0 && (
                <table className="kovali-feuille-table">
                  <thead>
                    <tr>
                      {doc.entetes.map((t, i) => (
                        <th key={i} style={styleCellule(doc.alignementsEntetes?.[i], doc.alignements[i], densite)}>
                          {t}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {pages[pageAffichee].map((ligne, r) => (
                      <tr key={debut + r} className={(debut + r) % 2 === 1 ? 'kovali-zebre' : undefined}>
                        {doc.entetes.map((_, i) => (
                          <td
                            key={i}
                            className={p.typeDocument === 'fiche' && (i === 0 || i === 2) ? 'kovali-feuille-libelle' : undefined}
                            style={{
                              ...styleCellule(doc.alignementsCellules?.[debut + r]?.[i], doc.alignements[i], densite),
                              ...(resteSurUneLigne(ligne[i]) ? { whiteSpace: 'nowrap' } : {}),
                            }}
                          >
                            {ligne[i] ?? ''}
                          </td>
                        ))}
                      </tr>
                    ))}
                    {dernierePage && doc.ligneTotaux && doc.ligneTotaux.length > 0 && (
                      <tr className="kovali-feuille-totaux" data-testid="apercu-totaux">
                        {doc.entetes.map((_, i) => (
                          <td key={i} style={{ ...styleCellule(undefined, doc.alignements[i], densite, i === 0 ? 'left' : 'right'), whiteSpace: 'nowrap' }}>
                            {doc.ligneTotaux?.[i] ?? ''}
                          </td>
                        ))}
                      </tr>
                    )}
                  </tbody>
                </table>
              )}
              {dernierePage && doc.signataires && doc.signataires.length > 0 ? (
                <div className="kovali-feuille-signataires" data-testid="apercu-signataires">
                  {doc.signataires.map((role) => (
                    <div key={role}>
                      <strong>{role}</strong>
                      <span>Nom et signature</span>
                    </div>
                  ))}
                </div>
              ) : dernierePage && doc.signable && (
                <div className="kovali-feuille-signature" data-testid="apercu-signature">
                  <div className="kovali-feuille-lieu">
                    Fait à {(s.villeSignature ?? '').trim() || SANS_VILLE}, le {doc.dateDocument || dateDuJour()}
                  </div>
                  <div className="kovali-feuille-fonction">{fonctionSignataire(s)}</div>
                  {images.signature || images.cachet ? (
                    <>
                      <div className="kovali-feuille-visuels">
                        {images.signature && <img src={images.signature} alt="Signature" className="kovali-feuille-sig" />}
                        {images.cachet && <img src={images.cachet} alt="Cachet" className="kovali-feuille-cachet" />}
                      </div>
                      <div className="kovali-feuille-note">Signature importée</div>
                    </>
                  ) : (
                    <div className="kovali-feuille-place">Signature et cachet</div>
                  )}
                  {nom && <div className="kovali-feuille-nom">{nom}</div>}
                </div>
              )}
              <div className="kovali-feuille-pied">
                <span>{s.nomOrganisme}</span>
                <strong>
                  {format} · Page {pageAffichee + 1} / {pages.length}
                </strong>
              </div>
            </div>
          </div>
        </div>
        <div className="kovali-apercu-barre" data-testid="barre-doc-inferieure">
          <span className="kovali-apercu-statut" role="status" data-testid="apercu-statut">
            {statut || p.statutOperation || ''}
          </span>
          <button type="button" className="kovali-bouton-secondaire" data-testid="apercu-imprimer" onClick={() => void action(`Ouverture de la boîte d'impression A4 ${mot}…`, p.onImprimer)}>
            Imprimer
          </button>
          <button type="button" className="kovali-bouton-principal" data-testid="apercu-telecharger-pdf" onClick={() => void action(`Enregistrement du PDF A4 ${mot}…`, p.onTelechargerPdf)}>
            Enregistrer PDF
          </button>
          {(p.onPartager || p.genererPdfBase64) && (
            <button type="button" className="kovali-bouton-secondaire" data-testid="apercu-partager" onClick={() => void partager()}>
              Partager
            </button>
          )}
          {p.onOuvrirExterne && (
            <button
              type="button"
              className="kovali-bouton-secondaire"
              data-testid="apercu-ouvrir-externe"
              title="Ouvrir dans une application PDF externe (facultatif)"
              onClick={() => void action(`Enregistrement du PDF A4 ${mot}…`, p.onOuvrirExterne as () => Promise<unknown>)}
            >
              Externe
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
