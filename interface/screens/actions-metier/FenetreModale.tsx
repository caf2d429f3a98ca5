// The modal frame of the modules' own dialogs: the veil, focus kept inside, Échap to leave, drawn over the page.
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useFocusDialogue } from '../espace/VueFiche';

interface Props {
  readonly role?: 'dialog' | 'alertdialog';
  readonly className?: string;
  readonly titre: { readonly id: string } | { readonly libelle: string };
  readonly testid: string;
  readonly onEchap: () => void;
  readonly children: ReactNode;
  /** Drawn beside the dialog under the same veil (the minutes' preview). */
  readonly apres?: ReactNode;
}

export function FenetreModale({ role = 'dialog', className, titre, testid, onEchap, children, apres }: Props) {
  const ref = useFocusDialogue();
  return createPortal(
    <div className="kovali-voile" role="presentation">
      <div
        ref={ref}
        className={`kovali-dialogue${className ? ` ${className}` : ''}`}
        role={role}
        aria-modal="true"
        {...('id' in titre ? { 'aria-labelledby': titre.id } : { 'aria-label': titre.libelle })}
        data-testid={testid}
        onKeyDown={(ev) => {
          if (ev.key === 'Escape') onEchap();
        }}
      >
        {children}
      </div>
      {apres}
    </div>,
    document.body,
  );
}
