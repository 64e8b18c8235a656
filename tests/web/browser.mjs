// The page served from a local static server on 127.0.0.1 and opened in the
// machine's Chromium (/usr/bin/chromium, fresh profile, no background
// traffic), driven by playwright-core from ZEF_NODE_MODULES: shared by the
// browser tests and the benchmark.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';

const types = { '.html': 'text/html', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of dir, and nothing outside it, on an ephemeral port.
export async function serve(dir) {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = resolve(root, `.${decodeURIComponent(new URL(req.url, 'http://x').pathname)}`);
    const file = path === root ? join(root, 'index.html') : path;
    if (!file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

export const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A browser context on a fresh profile (its folder: profile); close()
// removes the profile too. Its waits have no time limit.
export async function openBrowser() {
  const require = createRequire(join(resolve(process.env.ZEF_NODE_MODULES), 'x.js'));
  const { chromium } = require('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'zef-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    acceptDownloads: true,
  });
  // No wait gives up after a time of its own: a slow machine is no failure.
  context.setDefaultTimeout(0);
  return {
    context,
    profile,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
