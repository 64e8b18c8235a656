// Makes the web module's calls for the conformance rows (web.cpp lists them)
// and leaves what each returned in files, for web.cpp to compare:
//   node web_rows.mjs <directory of zef.mjs> <list> <cases> <results> simd|scalar
// Each line of the list: row id, call number, "encode" or "decode", the
// input file below the row's case directory and the name to record, both
// as hex bytes ("-": none). Results go to <results>/<id>/<call>/: status,
// stdout (the section, for encode), stderr, and made<k>/name and bytes for
// each file the call made.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [webDir, list, cases, results, build] = process.argv.slice(2);
const zef = await import(pathToFileURL(join(webDir, 'zef.mjs')));
const options = { simd: build !== 'scalar' };
if (options.simd && !zef.simdAvailable()) throw new Error('this Node.js cannot run the SIMD build');

const bytesOf = (hex) => (hex === '-' ? Buffer.alloc(0) : Buffer.from(hex, 'hex'));
// A name the page is given is a string; the rows' names are UTF-8.
const utf8 = new TextDecoder('utf-8', { fatal: true });

for (const line of readFileSync(list, 'latin1').split('\n')) {
  if (!line) continue;
  const [id, k, call, input, name] = line.split(' ');
  const path = bytesOf(input);
  const data = path.length
    ? new Uint8Array(readFileSync(Buffer.concat([Buffer.from(join(cases, id) + '/'), path])))
    : new Uint8Array(0);
  const r =
    call === 'encode'
      ? await zef.encode(data, utf8.decode(bytesOf(name)), options)
      : await zef.decode(data, options);
  const at = join(results, id, k);
  mkdirSync(at, { recursive: true });
  writeFileSync(join(at, 'status'), String(r.status));
  writeFileSync(join(at, 'stdout'), call === 'encode' ? r.section : r.stdout);
  writeFileSync(join(at, 'stderr'), r.stderr);
  (r.files ?? []).forEach((f, j) => {
    mkdirSync(join(at, `made${j}`));
    writeFileSync(join(at, `made${j}`, 'name'), f.nameBytes);
    writeFileSync(join(at, `made${j}`, 'bytes'), f.bytes);
  });
}
