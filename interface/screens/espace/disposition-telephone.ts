// The phone layout: narrow windows, or short landscape windows under a coarse pointer.
import { useEffect, useState } from 'react';

export const REQUETE_TELEPHONE = '(max-width: 639px), (pointer: coarse) and (max-height: 500px) and (max-width: 920px)';

function evaluer(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(REQUETE_TELEPHONE).matches;
}

export function useDispositionTelephone(): boolean {
  const [telephone, setTelephone] = useState(evaluer);
  useEffect(() => {
    const maj = () => setTelephone(evaluer());
    window.addEventListener('resize', maj);
    window.addEventListener('orientationchange', maj);
    return () => {
      window.removeEventListener('resize', maj);
      window.removeEventListener('orientationchange', maj);
    };
  }, []);
  return telephone;
}
