import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['interface/**/*.test.ts', 'interface/**/*.test.tsx'],
    environment: 'node',
    setupFiles: ['interface/test-setup.ts'],
  },
});
