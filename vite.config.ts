import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { pluginIcones } from './interface/assets/icones';

export default defineConfig({
  root: 'interface',
  base: './',
  plugins: [react(), pluginIcones()],
  build: {
    outDir: '../build/interface',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 4000,
  },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
});
