// The web build in a real browser: Debian's Chromium (found on PATH, or
// $CHROMIUM) driven by playwright-core, headless, WebGL2 through SwiftShader.
// Serves build-web/ (or $STAMPEDE_WEB_SITE) on a free port of 127.0.0.1.
// Screenshots go beside the build: build-web/test-*.png.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.STAMPEDE_WEB_SITE || path.join(here, '../../build-web'));
// SwiftShader draws on the CPU: the first frames take a while on a small machine.
const kLoadTimeout = 90_000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.data': 'application/octet-stream', '.png': 'image/png' };

function serve(root) {
  const server = http.createServer((req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let server, browser, context, page, url;
const problems = [];  // console errors, page errors and failed loads, as they come
const figures = {};

async function state() {
  return page.evaluate(() => (typeof Module !== 'undefined' && Module.stampedeState ? Module.stampedeState() : null));
}

async function waitFor(what, test, timeout = kLoadTimeout) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (await test()) return;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function waitForState(what, test, timeout = kLoadTimeout) {
  const deadline = Date.now() + timeout;
  let last = null;
  while (Date.now() < deadline) {
    last = await state();
    if (last && test(last)) return last;
    await page.waitForTimeout(100);
  }
  assert.fail(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

// Distinct colours on a coarse grid of a screenshot: a blank or one-colour
// canvas has one or two.
function colourCount(png) {
  const seen = new Set();
  for (let y = 4; y < png.height; y += 16)
    for (let x = 4; x < png.width; x += 16) seen.add(png.pixel(x, y).join(','));
  return seen.size;
}

async function shot(name) {
  const file = path.join(site, `test-${name}.png`);
  const buf = await page.screenshot({ path: file });
  return decodePng(buf);
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no web build in ${site} (scripts/build-web.sh)`);
  server = await serve(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses to start as root without it
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args });
  context = await browser.newContext({ viewport: { width: 432, height: 768 } });
  page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
});

after(async () => {
  await browser?.close();
  server?.close();
  for (const [k, v] of Object.entries(figures)) console.log(`# figure ${k}: ${v}`);
});

describe('web build', () => {
  it('loads, hands over from the page\'s loading line to the game, and draws', async () => {
    // Set before the page's own scripts run, so the first frame cannot slip by.
    await page.addInitScript(() => {
      // Counts the game's vibration calls (a desktop browser has none of its own).
      window.__vibrations = 0;
      navigator.vibrate = () => { window.__vibrations += 1; return true; };
      window.__firstFrameMs = new Promise((resolve) =>
        window.addEventListener('stampede-first-frame', () => resolve(performance.now()), { once: true }));
    });
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    assert.equal(await page.locator('#loading').isVisible(), true, 'the loading line shows before the game');
    const firstFrameMs = await page.evaluate(() => window.__firstFrameMs);
    figures['first frame (ms from navigation)'] = Math.round(firstFrameMs);
    assert.equal(await page.locator('#loading').isVisible(), false, 'the loading line gives way');
    await waitForState('30 frames', (s) => s.frame >= 30);
    const png = await shot('start');
    assert.ok(colourCount(png) > 4, 'the canvas shows more than a flat fill');
    assert.deepEqual(problems, []);
  });

  it('the loading overlay gives way to the main menu', async () => {
    const menu = await waitForState('the main menu', (s) => s.menu && !s.loading && s.buttons?.start);
    figures['main menu (ms from navigation)'] = Math.round(await page.evaluate(() => performance.now()));
    await shot('menu');
    assert.equal(menu.running, false);
    assert.deepEqual(problems, []);
  });

  it('a click on the start control starts the run', async () => {
    const { start } = (await state()).buttons;
    await page.mouse.click(start.x, start.y);
    const s = await waitForState('the run to start', (st) => st.running);
    assert.equal(s.menu, false, 'the menu closes when the run starts');
    // That click was the page's first: the sound may start now, and does.
    assert.equal(s.audio?.output, 'device', 'the game opened the browser\'s sound');
    await waitFor('the audio context to run after the first tap', async () =>
      page.evaluate(() => (Module.stampedeAudioContexts || []).some((c) => c.state === 'running')));
    assert.deepEqual(problems, []);
  });

  it('drags steer the crowd', async () => {
    const before = await waitForState('the crowd on screen', (s) => s.crowd);
    const y = before.crowd.y;
    const x0 = 216;
    // Right, held until the crowd has moved, then back to the left.
    await page.mouse.move(x0, y);
    await page.mouse.down();
    await page.mouse.move(x0 + 120, y, { steps: 12 });
    const right = await waitForState('the crowd to move right', (s) => s.crowd.x > before.crowd.x + 20);
    await shot('run');
    await page.mouse.move(x0 - 120, y, { steps: 24 });
    const left = await waitForState('the crowd to move left', (s) => s.crowd.x < right.crowd.x - 20);
    await page.mouse.up();
    assert.ok(left.crowd.x < right.crowd.x);
    assert.deepEqual(problems, []);
  });

  it('a finger steers the crowd too, and a second finger does not take over', async () => {
    // Phones steer by touch: raw touch events through the DevTools protocol, as a
    // touch screen sends them.
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const before = await waitForState('the crowd on screen', (s) => s.crowd);
    const y = before.crowd.y;
    const finger = (x) => ({ x, y, id: 1 });
    await touch('touchStart', [finger(216)]);
    for (let i = 1; i <= 12; ++i) await touch('touchMove', [finger(216 + 10 * i)]);
    const right = await waitForState('the crowd to follow the finger right', (s) => s.crowd.x > before.crowd.x + 20);
    // A second finger lands on the left and moves further left while the first
    // holds still: the crowd must not be pulled left.
    const second = (x) => ({ x, y: y - 60, id: 2 });
    await touch('touchStart', [finger(336), second(60)]);
    for (let i = 1; i <= 6; ++i) await touch('touchMove', [finger(336), second(60 - 8 * i)]);
    await page.waitForTimeout(300);
    const held = await state();
    assert.ok(held.crowd.x >= right.crowd.x - 10, `the second finger moved the crowd: ${right.crowd.x} -> ${held.crowd.x}`);
    await touch('touchEnd', []);
    await cdp.detach();
    assert.deepEqual(problems, []);
  });

  it('the run played its sounds and a gate vibrated the phone', async () => {
    await waitFor('a gate to vibrate', async () => page.evaluate(() => window.__vibrations > 0), kLoadTimeout);
    const s = await state();
    assert.ok(s.audio.started > 0, 'sounds were played');
    assert.equal(s.audio.music, true, 'the music plays');
    assert.deepEqual(problems, []);
  });

  it('a purchase survives a reload: coins and levels come back', async () => {
    // A save with coins to spend, written the way the game writes it.
    await page.evaluate(() => localStorage.setItem('stampede:coin', 'i:5000'));
    await page.reload();
    const rich = await waitForState('the menu with the saved coins', (s) => s.menu && !s.loading && s.buttons?.teamSizeUpgrade);
    assert.equal(rich.coins, 5000);
    const { teamSizeUpgrade } = rich.buttons;
    await page.mouse.click(teamSizeUpgrade.x, teamSizeUpgrade.y);
    const bought = await waitForState('the upgrade to be bought', (s) => s.teamSize === rich.teamSize + 1);
    assert.ok(bought.coins < 5000, 'the upgrade cost coins');
    assert.equal(await page.evaluate(() => localStorage.getItem('stampede:coin')), `i:${bought.coins}`);

    await page.reload();
    const back = await waitForState('the menu after the reload', (s) => s.menu && !s.loading);
    assert.equal(back.coins, bought.coins);
    assert.equal(back.teamSize, bought.teamSize);
    assert.equal(back.income, bought.income);
    assert.equal(back.stage, bought.stage);
    assert.deepEqual(problems, []);
  });

  it('a damaged saved value reads as absent, with one error line, and the game still starts', async () => {
    await page.evaluate(() => localStorage.setItem('stampede:coin', 'i:a lot'));
    await page.reload();
    const s = await waitForState('the menu with a damaged save', (st) => st.menu && !st.loading);
    assert.equal(s.coins, 0);
    const errors = problems.splice(0);
    assert.equal(errors.length, 1, errors.join('\n'));
    assert.match(errors[0], /"coin".*cannot be read/);
    assert.equal(await page.evaluate(() => localStorage.getItem('stampede:coin')), 'i:a lot',
                 'nothing overwrites the damaged entry on its own');
  });

  it('the browser going offline and back reaches the game', async () => {
    await waitForState('the game online', (s) => s.online === true);
    await context.setOffline(true);  // navigator.onLine false and the offline event
    await waitForState('the game to see it is offline', (s) => s.online === false);
    await context.setOffline(false);
    await waitForState('the game to see it is online again', (s) => s.online === true);
    assert.deepEqual(problems, []);
  });

  it('the page going hidden and visible again pauses and resumes the game', async () => {
    // Headless pages stay visible, so the page's visibility is played as a
    // tab switch would change it.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    assert.equal((await state()).paused, false);
    await setHidden(true);
    assert.equal((await state()).paused, true);
    await setHidden(false);
    assert.equal((await state()).paused, false);
    assert.deepEqual(problems, []);
  });
});
