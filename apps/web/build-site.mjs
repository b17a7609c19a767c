// Puts the served web site together from the Emscripten output:
//   node apps/web/build-site.mjs GAME_FOLDER ICONS_FOLDER SITE_FOLDER
// GAME_FOLDER holds stampede.js/.wasm/.data; ICONS_FOLDER the page's pictures.
// The game's files get their content hash in their name (cached for good and
// precached once), the page learns those names and sizes, Workbox writes the
// service worker that precaches every file, and a `.gz` goes beside each file
// that gzip makes smaller. Prints what a first visit downloads at most.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { generateSW } from 'workbox-build';
import { kHashedName } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The budget of a first visit on a phone's network, every file compressed as served.
const kFirstVisitBudget = 3.5 * 1024 * 1024;

function fail(message) {
  console.error(`build-site: ${message}`);
  process.exit(1);
}

const [gameDir, iconsDir, out] = process.argv.slice(2);
if (!out) fail('usage: node apps/web/build-site.mjs GAME_FOLDER ICONS_FOLDER SITE_FOLDER');

// A fresh folder each time: no file of an older build is left to be precached.
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(path.join(out, 'icons'), { recursive: true });

const files = {};
for (const ext of ['js', 'wasm', 'data']) {
  const from = path.join(gameDir, `stampede.${ext}`);
  if (!fs.existsSync(from)) fail(`${from} is missing (the Emscripten build did not finish)`);
  const body = fs.readFileSync(from);
  const hash = crypto.createHash('sha256').update(body).digest('hex').slice(0, 10);
  const url = `stampede.${hash}.${ext}`;
  if (!kHashedName.test(url)) fail(`hashed name ${url} does not match the server's pattern`);
  fs.writeFileSync(path.join(out, url), body);
  files[ext] = { url, bytes: body.length };
}

for (const name of fs.readdirSync(iconsDir)) {
  if (name.endsWith('.png')) fs.copyFileSync(path.join(iconsDir, name), path.join(out, 'icons', name));
}
fs.copyFileSync(path.join(here, 'manifest.webmanifest'), path.join(out, 'manifest.webmanifest'));
const manifest = JSON.parse(fs.readFileSync(path.join(out, 'manifest.webmanifest'), 'utf8'));
for (const icon of manifest.icons) {
  if (!fs.existsSync(path.join(out, icon.src))) fail(`the manifest's icon ${icon.src} is missing`);
}

const template = fs.readFileSync(path.join(here, 'index.html'), 'utf8');
if (!template.includes('__STAMPEDE_FILES__')) fail('index.html has no __STAMPEDE_FILES__ to fill in');
// JSON in a script: no "</" can close the tag early.
const filesJson = JSON.stringify(files).replace(/</g, '\\u003c');
fs.writeFileSync(path.join(out, 'index.html'), template.replace('__STAMPEDE_FILES__', filesJson));

const sw = await generateSW({
  globDirectory: out,
  globPatterns: ['**/*.{html,js,wasm,data,webmanifest,png}'],
  swDest: path.join(out, 'sw.js'),
  // Hashed names are their own revision: fetched once, from the HTTP cache if the page has them.
  dontCacheBustURLsMatching: kHashedName,
  maximumFileSizeToCacheInBytes: 64 * 1024 * 1024,
  navigateFallback: 'index.html',
  // The first visit's page is taken over at once. A new build waits until no
  // page of the old one is open (a running page still reads its own files),
  // then drops what the old one precached.
  skipWaiting: false,
  clientsClaim: true,
  cleanupOutdatedCaches: true,
  inlineWorkboxRuntime: true,
  mode: 'production',
  sourcemap: false,
});
for (const w of sw.warnings) console.error(`build-site: workbox: ${w}`);

let raw = 0, served = 0, count = 0;
const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]);
for (const file of walk(out)) {
  const body = fs.readFileSync(file);
  const gz = zlib.gzipSync(body, { level: 9 });
  raw += body.length;
  ++count;
  if (gz.length < body.length) {
    fs.writeFileSync(file + '.gz', gz);
    served += gz.length;
  } else {
    served += body.length;
  }
}
const mb = (n) => (n / 1048576).toFixed(2);
console.log(`build-site: ${count} files, ${raw} bytes (${mb(raw)} MB), ${served} bytes compressed ` +
            `(${mb(served)} MB); the service worker precaches ${sw.count} files`);
if (served > kFirstVisitBudget) fail(`a first visit would download ${served} bytes, over ${kFirstVisitBudget}`);
