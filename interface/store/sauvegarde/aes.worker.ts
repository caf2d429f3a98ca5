// Runs the fallback AES-GCM off the page's thread.
import { aesGcmNoble, type DemandeAes } from './aes';

self.onmessage = (e: MessageEvent<DemandeAes>) => {
  try {
    const octets = aesGcmNoble(e.data);
    self.postMessage({ ok: true, octets }, { transfer: [octets.buffer] });
  } catch {
    self.postMessage({ ok: false });
  }
};
