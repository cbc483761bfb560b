import { availableParallelism } from 'node:os';
import { defineConfig } from 'vite';
import { configDefaults } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// Component tests, named as Svelte names them; they run in jsdom. Any other test file that needs
// a DOM says so in its first line: // @vitest-environment jsdom
const TESTS = ['src/**/*.test.js', 'tests/**/*.test.js'];
const COMPONENT_TESTS = '**/*.svelte.test.js';

export default defineConfig({
  plugins: [svelte()],
  base: './',
  // Tests run Svelte's browser build (components mount in jsdom), not its server build.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  build: { outDir: 'dist', emptyOutDir: true, target: 'es2022' },
  test: {
    // A worker on every processor: Vitest's default keeps one back, which on two processors ran
    // the files one at a time while the other processor sat mostly idle.
    maxWorkers: availableParallelism(),
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          environment: './tests/support/noDomEnvironment.js',
          include: TESTS,
          exclude: [...configDefaults.exclude, COMPONENT_TESTS],
        },
      },
      { extends: true, test: { name: 'dom', environment: 'jsdom', include: [COMPONENT_TESTS] } },
    ],
  },
});
