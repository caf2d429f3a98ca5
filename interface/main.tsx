import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './assets/kovali.css';
import { Shell } from './screens/shell/Shell';

const racine = document.getElementById('root');
if (racine) {
  createRoot(racine).render(
    <StrictMode>
      <Shell />
    </StrictMode>,
  );
}
