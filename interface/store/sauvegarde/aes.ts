// AES-256-GCM (128-bit tag, no additional data): WebCrypto where it exists, else @noble/ciphers
// in a Web Worker, so that a page without crypto.subtle (plain HTTP on the local network) still
// opens its backups without freezing.
import { gcm } from '@noble/ciphers/aes.js';

export type MoteurAes = 'webcrypto' | 'secours';
export type SensAes = 'chiffrer' | 'dechiffrer';

export interface DemandeAes {
  sens: SensAes;
  cle: Uint8Array<ArrayBuffer>;
  iv: Uint8Array<ArrayBuffer>;
  donnees: Uint8Array<ArrayBuffer>;
}

export function moteurAesDisponible(): MoteurAes {
  const subtil = globalThis.crypto?.subtle;
  return typeof subtil?.encrypt === 'function' && typeof subtil.decrypt === 'function' ? 'webcrypto' : 'secours';
}

/** The same operation on any thread: the worker and the main-thread fallback share it. */
export function aesGcmNoble({ sens, cle, iv, donnees }: DemandeAes): Uint8Array<ArrayBuffer> {
  const chiffre = gcm(cle, iv);
  const sortie = sens === 'chiffrer' ? chiffre.encrypt(donnees) : chiffre.decrypt(donnees);
  return new Uint8Array(sortie);
}

async function aesGcmWebCrypto({ sens, cle, iv, donnees }: DemandeAes): Promise<Uint8Array<ArrayBuffer>> {
  const cleAes = await crypto.subtle.importKey('raw', cle, 'AES-GCM', false, [sens === 'chiffrer' ? 'encrypt' : 'decrypt']);
  const parametres = { name: 'AES-GCM', iv, tagLength: 128 };
  const sortie =
    sens === 'chiffrer' ? await crypto.subtle.encrypt(parametres, cleAes, donnees) : await crypto.subtle.decrypt(parametres, cleAes, donnees);
  return new Uint8Array(sortie);
}

interface ReponseOuvrierAes {
  ok: boolean;
  octets?: Uint8Array<ArrayBuffer>;
}

/** One worker per operation, ended with it: nothing outlives the export or restore. */
function aesGcmOuvrier(demande: DemandeAes): Promise<Uint8Array<ArrayBuffer>> {
  return new Promise((resoudre, rejeter) => {
    const ouvrier = new Worker(new URL('./aes.worker.ts', import.meta.url), { type: 'module' });
    const finir = () => ouvrier.terminate();
    ouvrier.onmessage = (e: MessageEvent<ReponseOuvrierAes>) => {
      finir();
      if (e.data.ok && e.data.octets) resoudre(e.data.octets);
      else rejeter(new Error('Chiffrement AES-GCM impossible.'));
    };
    ouvrier.onerror = () => {
      finir();
      rejeter(new Error('Chiffrement AES-GCM impossible.'));
    };
    ouvrier.postMessage(demande);
  });
}

/** Fails (rejects) when the tag does not verify: wrong key or altered bytes. */
export function aesGcm(demande: DemandeAes, moteur: MoteurAes = moteurAesDisponible()): Promise<Uint8Array<ArrayBuffer>> {
  if (moteur === 'webcrypto') return aesGcmWebCrypto(demande);
  if (typeof Worker === 'undefined') return Promise.resolve().then(() => aesGcmNoble(demande));
  return aesGcmOuvrier(demande);
}
