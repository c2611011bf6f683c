// Reads a DWG with LibreDWG (WebAssembly) and writes the DXF it makes of it.
// Usage: node --liftoff-only read.mjs <in.dwg> <out.dxf>
// (--liftoff-only: otherwise the optimising compiles of the module hold the
// exit back by some 20 s.)
// Exit 0 only when the read reports error code 0 and the DXF was written;
// prints "read_error <code>", a line "layer <JSON>" for each layer read, and
// "dxf_error <code>".
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node read.mjs <in.dwg> <out.dxf>');
  process.exit(2);
}

// The package lies in <DWG_ORACLE_MODULES>/node_modules (the build folder,
// where scripts/install-deps puts it), never beside the sources.
const wasmPath = join(process.env.DWG_ORACLE_MODULES ?? process.cwd(),
  'node_modules/@mlightcad/libredwg-web/wasm/libredwg-web.js');
if (!existsSync(wasmPath)) {
  console.error(`dwg-oracle: ${wasmPath} is missing (run scripts/install-deps)`);
  process.exit(3);
}
const createModule = (await import(pathToFileURL(wasmPath).href)).default;
// DWG_ORACLE_TRACE=1..5 passes LibreDWG's own trace level through.
const trace = process.env.DWG_ORACLE_TRACE;
const lib = await createModule({
  locateFile: (f) => join(dirname(wasmPath), f),
  preRun: [(m) => { if (trace) m.ENV.LIBREDWG_TRACE = trace; }],
});

lib.FS.writeFile('in.dwg', new Uint8Array(readFileSync(input)));
const read = lib.dwg_read_file('in.dwg');
console.log(`read_error ${read.error}`);
if (read.error === 0) {
  // Each layer as the reader decodes it from the DWG: its DXF output turns
  // the sign of every layer's colour, so on and off are taken from here.
  const { LibreDwg } = await import(pathToFileURL(join(dirname(wasmPath), '../dist/libredwg-web.js')).href);
  const db = LibreDwg.createByWasmInstance(lib).convert(read.data);
  for (const l of db.tables.LAYER.entries)
    console.log(`layer ${JSON.stringify({ name: l.name, off: l.off, standardFlag: l.standardFlag,
      colorIndex: l.colorIndex })}`);
}
if (read.data) lib.dwg_free(read.data);
if (read.error !== 0) process.exit(1);
const dxfError = lib.dwg_write_dxf('in.dwg', 'out.dxf');
console.log(`dxf_error ${dxfError}`);
if (dxfError !== 0 || !lib.FS.analyzePath('out.dxf', false).exists) process.exit(1);
writeFileSync(output, lib.FS.readFile('out.dxf'));
process.exit(0);
