// The browser test harness (see README.md): everything of pageApp.js, and the one browser closed
// when the test run ends.
import { after } from 'node:test';
import { closeBrowser } from './pageApp.js';

export * from './pageApp.js';

after(closeBrowser);
