// The web site's server on a small folder of its own: gzip only when the
// browser accepts it, the caching each kind of file gets, nothing outside the
// site, and the answers to odd requests.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { acceptsGzip, createSiteServer } from '../../apps/web/serve.mjs';

let dir, server, base;

function get(urlPath, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request(`${base}${urlPath}`, { method, headers }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end();
  });
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stampede-serve-'));
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>t</title>');
  fs.writeFileSync(path.join(dir, 'index.html.gz'), zlib.gzipSync('<!doctype html><title>t</title>'));
  fs.writeFileSync(path.join(dir, 'stampede.0123456789.wasm'), Buffer.from([0, 97, 115, 109]));
  fs.writeFileSync(path.join(dir, 'stampede.0123456789.wasm.gz'), zlib.gzipSync(Buffer.from([0, 97, 115, 109])));
  fs.mkdirSync(path.join(dir, 'icons'));
  fs.writeFileSync(path.join(dir, 'icons', 'a b.png'), 'png');
  fs.writeFileSync(path.join(os.tmpdir(), 'stampede-serve-outside.txt'), 'secret');
  server = createSiteServer(dir);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
});

after(() => {
  server?.close();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(path.join(os.tmpdir(), 'stampede-serve-outside.txt'), { force: true });
});

describe('Accept-Encoding', () => {
  const cases = [
    ['gzip, deflate, br', true],
    ['br;q=1.0, gzip;q=0.8', true],
    ['GZIP', true],
    ['*', true],
    ['gzip;q=0', false],
    ['br, gzip;q=0.000', false],
    ['identity', false],
    ['', false],
    [undefined, false],
  ];
  for (const [header, want] of cases) {
    it(`${JSON.stringify(header)} -> ${want}`, () => assert.equal(acceptsGzip(header), want));
  }
});

describe('site server', () => {
  it('sends the .gz beside a file to a browser that accepts gzip, and the file itself otherwise', async () => {
    const zipped = await get('/', { 'Accept-Encoding': 'gzip' });
    assert.equal(zipped.status, 200);
    assert.equal(zipped.headers['content-encoding'], 'gzip');
    assert.equal(zipped.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(zipped.headers.vary, 'Accept-Encoding');
    assert.equal(zlib.gunzipSync(zipped.body).toString(), '<!doctype html><title>t</title>');
    const plain = await get('/index.html', { 'Accept-Encoding': 'gzip;q=0' });
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.equal(plain.body.toString(), '<!doctype html><title>t</title>');
    const noGz = await get('/icons/a%20b.png', { 'Accept-Encoding': 'gzip' });
    assert.equal(noGz.status, 200);
    assert.equal(noGz.headers['content-encoding'], undefined, 'no .gz beside it: sent as it is');
    assert.equal(noGz.headers['content-type'], 'image/png');
  });

  it('lets hashed files be cached for good and makes the rest revalidate', async () => {
    const wasm = await get('/stampede.0123456789.wasm', { 'Accept-Encoding': 'gzip' });
    assert.equal(wasm.headers['content-type'], 'application/wasm');
    assert.match(wasm.headers['cache-control'], /immutable/);
    const page = await get('/index.html');
    assert.equal(page.headers['cache-control'], 'no-cache');
    const again = await get('/index.html', { 'If-None-Match': page.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    const zippedTag = (await get('/index.html', { 'Accept-Encoding': 'gzip' })).headers.etag;
    assert.notEqual(zippedTag, page.headers.etag, 'each encoding has its own tag');
  });

  it('answers odd requests with an error, never a file outside the site', async () => {
    const cases = [
      ['/../stampede-serve-outside.txt', 404],
      ['/%2e%2e/stampede-serve-outside.txt', 404],
      ['/icons/../../stampede-serve-outside.txt', 404],
      ['/index.html.gz', 404],
      ['/nothing-here.js', 404],
      ['/icons', 404],
      ['/%E0%A4%A', 400],
      ['/a%00b', 404],
    ];
    for (const [urlPath, status] of cases) {
      const res = await get(urlPath);
      assert.equal(res.status, status, urlPath);
      assert.ok(!res.body.toString().includes('secret'), urlPath);
    }
    const post = await get('/index.html', {}, 'POST');
    assert.equal(post.status, 405);
    const head = await get('/index.html', {}, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
  });
});
