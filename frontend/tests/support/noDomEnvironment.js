// The environment of the tests that need no DOM: Node's globals, with the page's modules
// transformed as the browser gets them (Svelte's client runtime, the browser export conditions),
// so stores and helpers run the same code as in the page, without jsdom's cost per file.
import { builtinEnvironments } from 'vitest/environments';

export default { ...builtinEnvironments.node, name: 'no-dom', viteEnvironment: 'client' };
