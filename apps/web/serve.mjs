// The web build's static server: `./run.sh --web` runs it, and the browser
// test serves the site with it, so what players get is what the test checks.
//   node apps/web/serve.mjs SITE_FOLDER [--port N] [--host ADDRESS]
// Serves the `.gz` beside a file when the browser accepts gzip, lets files
// with a content hash in their name be cached for good, and makes the rest
// (the page, the service worker, the manifest) revalidate on every load.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// stampede.0123456789.wasm: the name changes whenever the content does.
export const kHashedName = /\.[0-9a-f]{10}\.[a-z]+$/;

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

// True when the Accept-Encoding header lets us send gzip (an explicit q=0 refuses it).
export function acceptsGzip(header) {
  if (!header) return false;
  for (const part of String(header).split(',')) {
    const [coding, ...params] = part.trim().toLowerCase().split(';');
    if (coding !== 'gzip' && coding !== '*') continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (!q || Number(q.slice(2)) > 0) return true;
  }
  return false;
}

function statFile(file) {
  try {
    const st = fs.statSync(file);
    return st.isFile() ? st : null;
  } catch {
    return null;
  }
}

// `onServed({path, status, bytes, encoding})` hears of every answer (the test
// counts requests and bytes with it).
export function createSiteServer(root, { onServed } = {}) {
  const base = path.resolve(root);
  return http.createServer((req, res) => {
    const done = (status, bytes = 0, encoding = 'identity') =>
      onServed?.({ path: req.url, status, bytes, encoding });
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      done(405);
      return;
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      done(400);
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(base, path.normalize(rel));
    // Nothing outside the site, and never the precompressed copies by their own name.
    if (!file.startsWith(base + path.sep) || file.endsWith('.gz') || rel.includes('\0')) {
      res.writeHead(404).end();
      done(404);
      return;
    }
    const plain = statFile(file);
    if (!plain) {
      res.writeHead(404).end();
      done(404);
      return;
    }
    const gz = acceptsGzip(req.headers['accept-encoding']) ? statFile(file + '.gz') : null;
    const served = gz ? file + '.gz' : file;
    const st = gz || plain;
    const encoding = gz ? 'gzip' : 'identity';
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Content-Length': st.size,
      'Cache-Control': kHashedName.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Vary': 'Accept-Encoding',
      'ETag': `"${plain.size.toString(16)}-${Math.floor(plain.mtimeMs).toString(16)}-${encoding}"`,
      'X-Content-Type-Options': 'nosniff',
    };
    if (gz) headers['Content-Encoding'] = 'gzip';
    if (req.headers['if-none-match'] === headers.ETag) {
      res.writeHead(304, { 'Cache-Control': headers['Cache-Control'], ETag: headers.ETag, Vary: headers.Vary }).end();
      done(304);
      return;
    }
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      done(200);
      return;
    }
    const stream = fs.createReadStream(served);
    stream.on('error', () => res.destroy());
    stream.on('end', () => done(200, st.size, encoding));
    stream.pipe(res);
  });
}

function usage(message) {
  if (message) console.error(`serve: ${message}`);
  console.error('usage: node apps/web/serve.mjs SITE_FOLDER [--port N] [--host ADDRESS]');
  process.exit(2);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let root = null, port = 8080, host = '127.0.0.1';
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') {
      port = Number(args[++i]);
      if (!Number.isInteger(port) || port < 0 || port > 65535) usage(`--port wants a number from 0 to 65535, not "${args[i]}"`);
    } else if (args[i] === '--host') {
      host = args[++i];
      if (!host) usage('--host wants an address');
    } else if (!root && !args[i].startsWith('--')) {
      root = args[i];
    } else {
      usage(`unknown argument "${args[i]}"`);
    }
  }
  if (!root) usage();
  if (!statFile(path.join(root, 'index.html'))) usage(`no index.html in ${root} (scripts/build-web.sh builds it)`);
  const server = createSiteServer(root);
  server.on('error', (e) => {
    console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
  server.listen(port, host, () => {
    const a = server.address();
    console.log(`serve: ${path.resolve(root)} on http://${a.family === 'IPv6' ? `[${a.address}]` : a.address}:${a.port}/ (Ctrl+C stops)`);
  });
}
