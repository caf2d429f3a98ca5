// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  adresseWhatsApp, enregistrerFichier, fichierEnregistrable, imprimerPage, longueurCorpsEnregistrement,
  LONGUEUR_MAX_TEXTE_NAVIGATEUR, nomDossierApp, ouvrirWhatsApp, partagerFichier,
} from './sorties';

const globale = globalThis as Record<string, unknown>;

function hote(invoke: (commande: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const espion = vi.fn(invoke);
  globale.__KOVALI_HOTE__ = { invoke: espion };
  return espion;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  delete globale.__KOVALI_HOTE__;
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('enregistrerFichier', () => {
  it('passe par l’hôte avec le dossier de l’application', async () => {
    const invoke = hote(async () => '/home/awa/Documents/KOVALI Moziba Pro/recu.pdf');
    expect(await enregistrerFichier('recu.pdf', 'application/pdf', 'JVBERi0=', true)).toEqual({
      ok: true,
      chemin: '/home/awa/Documents/KOVALI Moziba Pro/recu.pdf',
      message: 'Fichier « recu.pdf » enregistré dans le dossier Documents › KOVALI Moziba Pro.',
    });
    expect(invoke).toHaveBeenCalledWith('enregistrer_fichier_local', {
      dossierApp: 'KOVALI Moziba Pro', nomFichier: 'recu.pdf', contenuBase64: 'JVBERi0=', ouvrirApres: true,
    });
  });

  it('rapporte l’échec de l’hôte en texte', async () => {
    hote(async () => { throw 'Caractère base64 invalide'; });
    expect(await enregistrerFichier('x.pdf', 'application/pdf', 'TWE*')).toEqual({
      ok: false, message: 'Échec d\'enregistrement Windows : Caractère base64 invalide',
    });
    hote(async () => { throw new Error('disque plein'); });
    expect((await enregistrerFichier('x.pdf', 'application/pdf', 'TWE=')).message).toBe(
      'Échec d\'enregistrement Windows : disque plein',
    );
  });

  it('sans hôte, télécharge les octets décodés puis révoque l’adresse 1500 ms plus tard', async () => {
    const blobs: Blob[] = [];
    const creer = vi.fn((blob: Blob) => { blobs.push(blob); return 'blob:kovali/1'; });
    const revoquer = vi.fn();
    Object.assign(URL, { createObjectURL: creer, revokeObjectURL: revoquer });
    const clics: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clics.push(this);
    });

    const r = await enregistrerFichier('Reçu n°12.pdf', 'application/pdf', 'TW\nE=', true);
    expect(r).toEqual({ ok: true, chemin: 'Reçu n°12.pdf', message: 'Fichier « Reçu n°12.pdf » téléchargé.' });
    expect(clics).toHaveLength(1);
    expect(clics[0]!.download).toBe('Reçu n°12.pdf');
    expect(clics[0]!.getAttribute('href')).toBe('blob:kovali/1');
    expect(clics[0]!.isConnected).toBe(false);
    expect(blobs[0]!.type).toBe('application/pdf');
    expect(blobs[0]!.size).toBe(2);
    expect(await blobs[0]!.text()).toBe('Ma');
    vi.advanceTimersByTime(1499);
    expect(revoquer).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoquer).toHaveBeenCalledWith('blob:kovali/1');
  });

  it('sans hôte, un base64 illisible donne l’échec du téléchargement', async () => {
    Object.assign(URL, { createObjectURL: vi.fn(() => 'blob:x'), revokeObjectURL: vi.fn() });
    const r = await enregistrerFichier('x.pdf', 'application/pdf', 'TWE*');
    expect(r.ok).toBe(false);
    expect(r.message).toMatch(/^Échec du téléchargement : .+/);
  });
});

describe('taille du corps d’enregistrement', () => {
  it('mesure exactement le corps que le pont construit, pour chaque reste de la division par 3', async () => {
    const invoke = hote(async () => '/x');
    const nom = 'mzb-sauvegarde-1765620000000.kovali.json';
    for (const octets of [0, 1, 2, 3, 4, 100]) {
      await enregistrerFichier(nom, 'application/json', Buffer.alloc(octets, 7).toString('base64'), false);
      const [commande, args] = invoke.mock.calls.at(-1)!;
      expect(JSON.stringify({ commande, arguments: args }).length, String(octets)).toBe(longueurCorpsEnregistrement(nom, octets));
    }
  });

  it('accepte le plus gros fichier dont le corps tient dans le plus long texte du navigateur, pas un octet de plus', () => {
    const nom = 'mzb-sauvegarde-1765620000000.kovali.json';
    const enveloppe = longueurCorpsEnregistrement(nom, 0);
    const plusGros = Math.floor((LONGUEUR_MAX_TEXTE_NAVIGATEUR - enveloppe) / 4) * 3;
    expect(longueurCorpsEnregistrement(nom, plusGros)).toBeLessThanOrEqual(LONGUEUR_MAX_TEXTE_NAVIGATEUR);
    expect(fichierEnregistrable(nom, plusGros)).toBe(true);
    expect(fichierEnregistrable(nom, plusGros + 1)).toBe(false);
    // Some 400 MB of file: tens of thousands of records, as a backup writes one number per byte.
    expect(plusGros).toBeGreaterThan(400_000_000);
  });
});

describe('partagerFichier', () => {
  it('enregistre sans ouvrir et dit où trouver le fichier pour le joindre, ou l’échec', async () => {
    const invoke = hote(async () => 'C:\\Users\\Awa\\Documents\\KOVALI Moziba Pro\\a.pdf');
    expect((await partagerFichier('a.pdf', 'application/pdf', 'TWE=')).message).toBe(
      'Le fichier « a.pdf » est enregistré dans le dossier Documents › KOVALI Moziba Pro : joignez-le à votre message (WhatsApp, courriel) depuis ce dossier.',
    );
    expect(invoke.mock.calls[0]![1]).toMatchObject({ ouvrirApres: false });
    hote(async () => '');
    expect((await partagerFichier('a.pdf', 'application/pdf', 'TWE=')).message).toBe(
      'Le fichier « a.pdf » est téléchargé : joignez-le à votre message (WhatsApp, courriel) depuis vos téléchargements.',
    );
    hote(async () => { throw 'Écriture fichier impossible : Is a directory'; });
    expect(await partagerFichier('a.pdf', 'application/pdf', 'TWE=')).toEqual({
      ok: false, message: 'Échec d\'enregistrement Windows : Écriture fichier impossible : Is a directory',
    });
  });
});

describe('ouvrirWhatsApp', () => {
  const message = 'WhatsApp s\'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.';

  it('adresse le message au destinataire, ou à personne : WhatsApp demande alors le contact', () => {
    expect(adresseWhatsApp('Bonjour & merci', '242061234567')).toBe('https://wa.me/242061234567?text=Bonjour%20%26%20merci');
    expect(adresseWhatsApp('a', null)).toBe('https://wa.me/?text=a');
  });

  it('passe par l’hôte, puis par un nouvel onglet, et ne dit « ouvert » que si l’un d’eux l’a ouvert', async () => {
    const onglet = { opener: window } as unknown as Window;
    const ouvrir = vi.spyOn(window, 'open').mockReturnValue(onglet);
    const invoke = hote(async () => null);
    expect(await ouvrirWhatsApp('Salut', '242061234567')).toEqual({ ok: true, message });
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url: 'https://wa.me/242061234567?text=Salut' });
    expect(ouvrir).not.toHaveBeenCalled();

    hote(async () => { throw 'Ouverture externe impossible : No such file or directory'; });
    expect(await ouvrirWhatsApp('Salut', null)).toEqual({ ok: true, message });
    expect(ouvrir).toHaveBeenLastCalledWith('https://wa.me/?text=Salut', '_blank');
    expect(onglet.opener).toBeNull();

    // A blocked window: nothing opened, and the user is told so.
    ouvrir.mockReturnValue(null);
    delete globale.__KOVALI_HOTE__;
    const refuse = await ouvrirWhatsApp('Salut', null);
    expect(refuse.ok).toBe(false);
    expect(refuse.message).toMatch(/^WhatsApp n'a pas pu s'ouvrir/);
  });
});

describe('imprimerPage', () => {
  it('écrit la page dans un cadre invisible, l’imprime 180 ms plus tard et le retire après 3 s', async () => {
    const principale = vi.spyOn(window, 'print').mockImplementation(() => {});
    const r = await imprimerPage('<html><body><h1>État — Membres</h1></body></html>');
    expect(r).toEqual({ ok: true, message: 'Aperçu d\'impression A4 envoyé vers l\'imprimante.' });
    const cadre = document.querySelector('iframe')!;
    expect(cadre.style.width).toBe('0px');
    expect(cadre.style.visibility).toBe('hidden');
    expect(cadre.contentDocument!.querySelector('h1')!.textContent).toBe('État — Membres');
    const impression = vi.spyOn(cadre.contentWindow!, 'print').mockImplementation(() => {});
    vi.advanceTimersByTime(179);
    expect(impression).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(impression).toHaveBeenCalledOnce();
    expect(principale).not.toHaveBeenCalled();
    vi.advanceTimersByTime(3000);
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('imprime la fenêtre principale quand le cadre ne peut pas imprimer', async () => {
    const principale = vi.spyOn(window, 'print').mockImplementation(() => {});
    await imprimerPage('<p>x</p>');
    vi.spyOn(document.querySelector('iframe')!.contentWindow!, 'print').mockImplementation(() => {
      throw new Error('bloqué');
    });
    vi.advanceTimersByTime(180);
    expect(principale).toHaveBeenCalledOnce();
  });

  it('sans document accessible dans le cadre, imprime la fenêtre et le dit', async () => {
    const principale = vi.spyOn(window, 'print').mockImplementation(() => {});
    const creer = document.createElement.bind(document);
    vi.spyOn(document, 'createElement').mockImplementation((nom: string) => {
      const element = creer(nom);
      if (nom === 'iframe') {
        Object.defineProperty(element, 'contentWindow', { get: () => null });
        Object.defineProperty(element, 'contentDocument', { get: () => null });
      }
      return element;
    });
    expect(await imprimerPage('<p>x</p>')).toEqual({ ok: true, message: 'Fenêtre d\'impression ouverte.' });
    expect(principale).toHaveBeenCalledOnce();
    expect(document.querySelector('iframe')).toBeNull();
  });
});

describe('nomDossierApp', () => {
  it.each([
    ['KOVALI Moziba Pro', 'KOVALI Moziba Pro'],
    ['  Élan Café & Cie!  ', 'Elan Cafe  Cie'],
    ['Tontine.Marché/2026', 'TontineMarche2026'],
    ['***', 'KOVALI'],
    ['', 'KOVALI'],
  ])('%j donne %j', (nom, attendu) => expect(nomDossierApp(nom)).toBe(attendu));

  it('vaut par défaut le nom du produit', () => expect(nomDossierApp()).toBe('KOVALI Moziba Pro'));
});
