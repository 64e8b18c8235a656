// Builds the page and the module from the two WebAssembly builds:
//
//   node web/assemble.mjs SCALAR.wasm SIMD.wasm OUTDIR INLINED
//
// INLINED is the node_modules folder where npm installed web/inlined's
// packages: client-zip, which the page's "Download all" uses, goes into
// the page's part of the script, and its licence into the page's notices.
//
// OUTDIR gets zef.mjs (both builds inlined, gzip-compressed, as base64) and its declarations
// zef.d.ts, the same module for require() as zef.cjs and zef.d.cts, index.html (one file: its style, the module, the worker's code
// and the page's script inline, under a Content-Security-Policy that admits
// exactly those, the worker the page starts from them and nothing from
// anywhere), both .wasm files, package.json and the project's LICENSE. It fails when the page
// reaches 100 KiB.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const pageMax = 100 * 1024;
const [scalarPath, simdPath, out, inlined] = process.argv.slice(2);
if (!inlined) {
  console.error('usage: node assemble.mjs SCALAR.wasm SIMD.wasm OUTDIR INLINED');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const source = (name) => readFileSync(join(here, name), 'utf8');
const base64 = (path) => gzipSync(readFileSync(path), { level: 9 }).toString('base64');
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const module = source('zef.mjs')
  .replace('@WASM_SIMD@', () => base64(simdPath))
  .replace('@WASM_SCALAR@', () => base64(scalarPath));
// The page's script goes in without comment lines and indentation, which
// keeps the page small (no template literal in these sources spans lines).
const compact = (code) =>
  code
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith('//'))
    .join('\n');
// The worker runs the script up to the page's part (web/worker.js), where
// the names it takes from zef.mjs are already defined.
const worker = source('worker.js');
// client-zip's module as one constant of the page's part: its exports are
// what the block returns, its names stay its own.
const zipSource = readFileSync(join(inlined, 'client-zip/index.js'), 'utf8').replace(
  /export\s*\{([^}]*)\};?\s*$/,
  (_, list) => `return {${list.replace(/(\w+) as (\w+)/g, '$2: $1')}};`,
);
if (!zipSource.includes('return {')) throw new Error('client-zip/index.js: no export list found');
const zip = `const clientZip = (() => {\n${zipSource}\n})();`;
const script = compact(`${module}\n${worker}\n'zef page part';\n${zip}\n${source('page.js')}`);
const notices = readFileSync(join(inlined, 'client-zip/LICENSE.txt'), 'utf8')
  .replaceAll('&', '&amp;')
  .replaceAll('<', '&lt;');
const style = source('page.css');
const csp = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  'worker-src blob:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
const page = source('index.html')
  .replace('@CSP@', () => csp)
  .replace('@STYLE@', () => style)
  .replace('@NOTICES@', () => `client-zip ${JSON.parse(readFileSync(join(inlined, 'client-zip/package.json'))).version}\n${notices}`)
  .replace('@SCRIPT@', () => script);

const size = Buffer.byteLength(page);
if (size >= pageMax) {
  console.error(`index.html is ${size} bytes, over the ${pageMax} the page may take`);
  process.exit(1);
}
// For require(): the module's code with its exports as those of a CommonJS
// module, which every Node.js the package names can load.
const exported = [...module.matchAll(/^export (?:async )?function (\w+)/gm)].map((m) => m[1]);
const commonJs = `'use strict';\n${module.replace(/^export /gm, '')}\nmodule.exports = { ${exported.join(', ')} };\n`;

mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'index.html'), page);
writeFileSync(join(out, 'zef.mjs'), module);
writeFileSync(join(out, 'zef.cjs'), commonJs);
copyFileSync(scalarPath, join(out, 'zef.wasm'));
copyFileSync(simdPath, join(out, 'zef-simd.wasm'));
copyFileSync(join(here, 'zef.d.ts'), join(out, 'zef.d.ts'));
copyFileSync(join(here, 'zef.d.ts'), join(out, 'zef.d.cts'));
copyFileSync(join(here, '..', 'LICENSE'), join(out, 'LICENSE'));
copyFileSync(join(here, 'package.json'), join(out, 'package.json'));
console.log(`${join(out, 'index.html')}: ${size} bytes`);
