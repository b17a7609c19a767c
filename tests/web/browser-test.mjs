// The web build in a real browser: Debian's Chromium (found on PATH, or
// $CHROMIUM) driven by playwright-core, headless, WebGL2 through SwiftShader.
// Serves build-web/site (or $STAMPEDE_WEB_SITE) with the game's own server on
// a free port of 127.0.0.1, in a desktop window and as a phone, then runs
// Lighthouse's mobile audit on it. Screenshots go beside the site:
// build-web/test-*.png. STAMPEDE_LIGHTHOUSE=0 skips the audit.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createSiteServer } from '../../apps/web/serve.mjs';
import { findChromium, kChromeArgs, kRoot } from './browser.mjs';
import { decodePng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.STAMPEDE_WEB_SITE || path.join(here, '../../build-web/site'));
const shots = path.dirname(site);
// SwiftShader draws on the CPU: the first frames take a while on a small machine.
const kLoadTimeout = 90_000;
// What a first visit may download, every file as served (compressed).
const kFirstVisitBudget = 3.5 * 1024 * 1024;
// A phone's network for the first visit: 10 Mbit/s down, 40 ms round trip.
const kPhoneNetwork = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 };

let server, port, browser, context, page, url;
const served = [];    // every answer of the server: {path, status, bytes, encoding}
const problems = [];  // console errors, page errors and failed loads, as they come
const figures = {};

function watch(p) {
  p.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  p.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  p.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  p.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  return p;
}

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

async function waitForState(what, test, timeout = kLoadTimeout, every = 100) {
  const deadline = Date.now() + timeout;
  let last = null;
  while (Date.now() < deadline) {
    last = await state();
    if (last && test(last)) return last;
    await page.waitForTimeout(every);
  }
  assert.fail(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

const atMenu = (s) => s.menu && !s.loading && s.buttons?.start;

// A run of its own, from the menu of a reloaded page (the mouse drags before
// may have run the crowd into a hazard, or it may be about to end).
async function freshRun() {
  await page.reload();
  const { start } = (await waitForState('the main menu', atMenu)).buttons;
  await page.mouse.click(start.x, start.y);
  await waitForState('the run to start', (s) => s.running);
}

// Distinct colours on a coarse grid of a screenshot: a blank or one-colour
// canvas has one or two.
function colourCount(png) {
  const seen = new Set();
  const step = Math.max(16, Math.floor(png.width / 27));
  for (let y = 4; y < png.height; y += step)
    for (let x = 4; x < png.width; x += step) seen.add(png.pixel(x, y).join(','));
  return seen.size;
}

async function shot(name) {
  const file = path.join(shots, `test-${name}.png`);
  const buf = await page.screenshot({ path: file });
  return decodePng(buf);
}

async function listen() {
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  port = server.address().port;
  url = `http://127.0.0.1:${port}/`;
}

async function stopServer() {
  await new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); });
}

// The same address, another folder: what a deploy of a new build looks like.
async function serveFolder(root) {
  await stopServer();
  server = createSiteServer(root, { onServed: (r) => served.push(r) });
  await listen();
}

function siteFiles(root) {
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]);
  return walk(root).map((f) => '/' + path.relative(root, f).split(path.sep).join('/'))
    .filter((f) => !f.endsWith('.gz') && f !== '/sw.js').sort();
}

async function cachedFiles() {
  return page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys())
      for (const req of await (await caches.open(name)).keys()) urls.push(new URL(req.url).pathname);
    return urls.sort();
  });
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no web build in ${site} (scripts/build-web.sh)`);
  server = createSiteServer(site, { onServed: (r) => served.push(r) });
  port = 0;
  await listen();
  browser = await chromium.launch({ executablePath: findChromium(), headless: true,
                                    args: kRoot ? [...kChromeArgs, '--no-sandbox'] : kChromeArgs });
});

after(async () => {
  await browser?.close();
  server?.close();
  for (const [k, v] of Object.entries(figures)) console.log(`# figure ${k}: ${v}`);
});

describe('web build in a desktop window', () => {
  before(async () => {
    context = await browser.newContext({ viewport: { width: 432, height: 768 } });
    page = watch(await context.newPage());
  });
  after(async () => { await context?.close(); });

  it('loads, hands over from the page\'s splash to the game, and draws', async () => {
    // Set before the page's own scripts run, so the first frame cannot slip by.
    await page.addInitScript(() => {
      // Counts the game's vibration calls (a desktop browser has none of its own).
      window.__vibrations = 0;
      navigator.vibrate = () => { window.__vibrations += 1; return true; };
      window.__firstFrameMs = new Promise((resolve) =>
        window.addEventListener('stampede-first-frame', () => resolve(performance.now()), { once: true }));
    });
    // What the player sees in the middle of the page: the splash, then the game's canvas.
    const onTop = () => page.evaluate(() => {
      const el = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
      return el?.closest('#splash') ? 'splash' : el?.id;
    });
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    assert.equal(await page.locator('#loading').isVisible(), true, 'the splash shows before the game');
    assert.equal(await onTop(), 'splash');
    const firstFrameMs = await page.evaluate(() => window.__firstFrameMs);
    figures['first frame (ms from navigation)'] = Math.round(firstFrameMs);
    await page.waitForFunction(() => document.getElementById('splash').classList.contains('behind'));
    assert.equal(await onTop(), 'canvas', 'the splash gives way to the game');
    assert.equal(await page.locator('#bar').getAttribute('aria-valuenow'), '100', 'the bar counted every byte');
    await waitForState('30 frames', (s) => s.frame >= 30);
    const png = await shot('start');
    assert.ok(colourCount(png) > 4, 'the canvas shows more than a flat fill');
    assert.deepEqual(problems, []);
  });

  it('the loading overlay gives way to the main menu', async () => {
    const menu = await waitForState('the main menu', atMenu);
    figures['main menu (ms from navigation)'] = Math.round(await page.evaluate(() => performance.now()));
    await shot('menu');
    assert.equal(menu.running, false);
    assert.deepEqual(problems, []);
  });

  it('a click on the start control starts the run, and no mouse click asks for full screen', async () => {
    const { start } = (await state()).buttons;
    await page.mouse.click(start.x, start.y);
    const s = await waitForState('the run to start', (st) => st.running);
    assert.equal(s.menu, false, 'the menu closes when the run starts');
    // That click was the page's first: the sound may start now, and does.
    assert.equal(s.audio?.output, 'device', 'the game opened the browser\'s sound');
    await waitFor('the audio context to run after the first tap', async () =>
      page.evaluate(() => (Module.stampedeAudioContexts || []).some((c) => c.state === 'running')));
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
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
    await freshRun();
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const before = await waitForState('the crowd on screen', (s) => s.crowd);
    const y = before.crowd.y;
    const finger = (x) => ({ x, y, id: 1 });
    await touch('touchStart', [finger(216)]);
    for (let i = 1; i <= 12; ++i) await touch('touchMove', [finger(216 + 10 * i)]);
    const right = await waitForState('the crowd to follow the finger right', (s) => s.crowd.x > before.crowd.x + 20);
    // A second finger lands and sweeps 240 px left while the first holds
    // still: the crowd must not be pulled left. The margin allows for the
    // crowd's centre shifting as units meet the road (a busy machine steps
    // long frames), far less than the sweep would pull it.
    const second = (x) => ({ x, y: y - 60, id: 2 });
    await touch('touchStart', [finger(336), second(300)]);
    for (let i = 1; i <= 6; ++i) await touch('touchMove', [finger(336), second(300 - 40 * i)]);
    await page.waitForTimeout(300);
    const held = await state();
    assert.ok(held.crowd.x >= right.crowd.x - 40, `the second finger moved the crowd: ${right.crowd.x} -> ${held.crowd.x}`);
    await touch('touchEnd', []);
    await cdp.detach();
    assert.deepEqual(problems, []);
  });

  it('the run played its sounds and a gate vibrated the phone', async () => {
    // A run of its own, whatever the steering tests left: with the first drag
    // forgotten, the first stretch has no hazards and a crowd left alone takes
    // the first pair's adding gate.
    await page.evaluate(() => localStorage.removeItem('stampede:dragTutorialDone'));
    await freshRun();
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
    // Coming back may show an app-open ad, and its overlay pauses the game
    // again while it is up; the game resumes once the ad closes itself.
    const back = await state();
    if (back.paused) {
      assert.equal(back.appOpenAd, true, 'still paused after coming back, with no app-open ad showing');
      await waitFor('the app-open ad shown on coming back to close', async () => (await state()).paused === false, 20000);
    }
    assert.deepEqual(problems, []);
  });
});

// A DevTools session for one step only: while one stays attached, a reload
// loses the context's offline switch.
async function withCdp(fn) {
  const cdp = await context.newCDPSession(page);
  try {
    return await fn(cdp);
  } finally {
    await cdp.detach();
  }
}

describe('web build with ?profile=1', () => {
  it('records the frames, and the P key and the page\'s link download them as trace events', async () => {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 }, acceptDownloads: true });
    try {
      const p = watch(await ctx.newPage());
      problems.length = 0;
      await p.goto(`${url}?profile=1`);
      await p.waitForFunction(() => typeof Module !== 'undefined' && Module.stampedeState &&
                              Module.stampedeState().frame >= 30, null, { timeout: kLoadTimeout });
      const traceOf = async (download) => {
        assert.equal(download.suggestedFilename(), 'stampede-profile.json');
        const file = path.join(shots, 'test-profile.json');
        await download.saveAs(file);
        return JSON.parse(fs.readFileSync(file, 'utf8'));
      };
      for (const how of ['key', 'link']) {
        const [download] = await Promise.all([
          p.waitForEvent('download', { timeout: kLoadTimeout }),
          how === 'key' ? p.keyboard.press('P') : p.click('#stampede-profile'),
        ]);
        const trace = await traceOf(download);
        const frames = trace.traceEvents.filter((e) => e.name === 'frame' && e.ph === 'X');
        assert.ok(frames.length >= 30, `${how}: ${frames.length} frames in the profile`);
        for (const e of trace.traceEvents.filter((t) => t.ph === 'X')) {
          assert.ok(Number.isFinite(e.ts) && Number.isFinite(e.dur) && e.dur >= 0, `${how}: ${JSON.stringify(e)}`);
        }
        const stages = new Set(trace.traceEvents.map((e) => e.name));
        for (const name of ['routines and scripts', 'draw list', 'UI', 'GPU submit'])
          assert.ok(stages.has(name), `${how}: the profile has the ${name} stage`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await ctx.close();
    }
  });

  it('without it, nothing is recorded and no link shows', async () => {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 } });
    try {
      const p = await ctx.newPage();
      await p.goto(url);
      await p.waitForFunction(() => typeof Module !== 'undefined' && Module.stampedeState &&
                              Module.stampedeState().frame >= 5, null, { timeout: kLoadTimeout });
      assert.equal(await p.locator('#stampede-profile').count(), 0);
    } finally {
      await ctx.close();
    }
  });
});

describe('web build with a broken download', () => {
  it('a game file that does not come says so on the splash, with no script error', async () => {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 } });
    try {
      const p = await ctx.newPage();
      const errors = [];
      p.on('pageerror', (e) => errors.push(e.message));
      await p.route(/\/stampede\.[0-9a-f]+\.data$/, (route) => route.fulfill({ status: 404, body: '' }));
      await p.goto(url);
      await p.waitForFunction(() => /could not be downloaded/.test(document.getElementById('loading').textContent),
                              null, { timeout: kLoadTimeout });
      assert.match(await p.locator('#loading').textContent(), /HTTP 404 for stampede\.[0-9a-f]+\.data.*reload/);
      assert.equal(await p.evaluate(() => document.getElementById('splash').classList.contains('behind')), false);
      assert.deepEqual(errors, []);
    } finally {
      await ctx.close();
    }
  });
});

describe('web build on a phone', () => {
  let profile;
  before(async () => {
    const version = browser.version().split('.')[0];
    // A profile on disk: the browser reports an incognito page as never installable.
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stampede-phone-'));
    context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(), headless: true, args: kRoot ? [...kChromeArgs, '--no-sandbox'] : kChromeArgs,
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      userAgent: `Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ` +
                 `Chrome/${version}.0.0.0 Mobile Safari/537.36`,
    });
    page = watch(context.pages()[0] ?? await context.newPage());
    problems.length = 0;
    // A phone's browser is already running when the game's address is opened:
    // its first frame (here, SwiftShader starting up) is not the game's to pay.
    await page.goto('data:text/html,<p>warm</p>');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  });
  after(async () => {
    await context?.close();
    if (profile) fs.rmSync(profile, { recursive: true, force: true });
  });

  it('a first visit on a 10 Mbit/s, 40 ms network shows the splash, then the menu, within the byte budget', async () => {
    const throttle = await context.newCDPSession(page);
    await throttle.send('Network.enable');
    await throttle.send('Network.emulateNetworkConditions', kPhoneNetwork);
    const from = served.length;
    await page.goto(url, { waitUntil: 'commit' });
    // The splash with some of the bar filled, before the game has a frame.
    await page.waitForFunction(() => Number(document.getElementById('bar').getAttribute('aria-valuenow')) > 0,
                               null, { timeout: kLoadTimeout, polling: 20 });
    assert.equal(await page.evaluate(() => document.getElementById('splash').classList.contains('behind')), false);
    const splash = await shot('phone-splash');
    assert.ok(colourCount(splash) > 4, 'the splash shows its title art, not a flat fill');
    // The game's first screen after loading: its start's app-open ad, or the menu.
    await waitForState('the game ready', (s) => s.appOpenAd || atMenu(s), kLoadTimeout, 25);
    const readyMs = await page.evaluate(() => performance.now());
    figures['phone: game ready (app-open ad or menu) on 10 Mbit/s, 40 ms (ms from navigation)'] = Math.round(readyMs);
    const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('mark')
      .map((m) => [m.name, Math.round(m.startTime)])));
    figures['phone: of which splash shown, files in (ms)'] =
      `${marks['stampede-splash-shown']}, ${marks['stampede-files-in']}`;
    await waitForState('the main menu', atMenu, kLoadTimeout, 25);
    figures['phone: main menu, past the app-open ad (ms from navigation)'] =
      Math.round(await page.evaluate(() => performance.now()));
    await throttle.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await throttle.detach();
    await shot('phone-menu');

    // The service worker precaches after the first frame: count its fetches too.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: kLoadTimeout });
    const visit = served.slice(from);
    const bytes = visit.reduce((n, r) => n + r.bytes, 0);
    figures['phone: first visit transfer (bytes, with the precache)'] = bytes;
    assert.ok(bytes <= kFirstVisitBudget, `a first visit downloaded ${bytes} bytes`);
    for (const r of visit) {
      if (/\.(wasm|data|js|html)$/.test(r.path) && !r.path.endsWith('sw.js'))
        assert.equal(r.encoding, 'gzip', `${r.path} came uncompressed`);
    }
    // The game's big files come once: the precache takes them from the HTTP cache.
    for (const ext of ['js', 'wasm', 'data']) {
      const hits = visit.filter((r) => r.status === 200 && new RegExp(`^/stampede\\.[0-9a-f]+\\.${ext}$`).test(r.path));
      assert.equal(hits.length, 1, `stampede.*.${ext} was downloaded ${hits.length} times`);
    }
    assert.deepEqual(problems, []);
  });

  it('is installable, and its service worker controls the page with every file of the build precached', async () => {
    const { installabilityErrors } = await withCdp((cdp) => cdp.send('Page.getInstallabilityErrors'));
    assert.deepEqual(installabilityErrors, []);
    const controller = await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL);
    assert.equal(controller, `${url}sw.js`);
    assert.deepEqual(await cachedFiles(), siteFiles(site));
    assert.deepEqual(problems, []);
  });

  it('a reload with the network cut reaches the menu with no request, behind the offline alert', async () => {
    // Cut for real: the browser reports offline and the server is gone, so any
    // request that is not answered from the service worker's cache fails.
    const network = [];
    const onRequest = (r) => network.push(r);
    page.on('request', onRequest);
    await context.setOffline(true);
    await stopServer();
    try {
      await page.reload({ waitUntil: 'commit' });
      await waitForState('the main menu offline, behind the alert', (st) => atMenu(st) && st.online === false);
      await shot('phone-offline');
    } finally {
      page.off('request', onRequest);
      await listen();
      await context.setOffline(false);
    }
    const answers = await Promise.all(network.map(async (r) =>
      ({ url: r.url(), fromServiceWorker: (await r.response())?.fromServiceWorker() ?? false })));
    const fromNetwork = answers.filter((a) => !a.fromServiceWorker);
    figures['phone: offline reload requests to the network'] = fromNetwork.length;
    assert.ok(answers.length >= 4, `the page, its script, wasm and assets were asked for: ${answers.length}`);
    assert.deepEqual(fromNetwork, [], 'every request of the page was answered by the service worker');
    await waitForState('the game online again', (st) => st.online === true);
    assert.deepEqual(problems, []);
  });

  it('a tap starts a stage, asks for full screen, and a finger drag steers it to its end', async () => {
    const { start } = (await waitForState('the main menu', atMenu)).buttons;
    await page.touchscreen.tap(start.x, start.y);
    const running = await waitForState('the run to start', (st) => st.running);
    assert.equal(running.menu, false);
    assert.equal(await page.evaluate(() => document.fullscreenElement === document.documentElement), true,
                 'the first tap asks for full screen');
    // Steer by finger from side to side until the stage ends (a win or a loss).
    const s0 = await waitForState('the crowd on screen', (st) => st.crowd);
    const y = s0.crowd.y;
    let x = s0.crowd.x, dir = 1, moved = 0, s = s0;
    await withCdp(async (cdp) => {
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      await touch('touchStart', [{ x, y, id: 1 }]);
      const deadline = Date.now() + 120_000;
      while (s.running && !s.finish && Date.now() < deadline) {
        x += dir * 12;
        if (x > 330 || x < 60) dir = -dir;
        await touch('touchMove', [{ x, y, id: 1 }]);
        await page.waitForTimeout(50);
        s = await state();
        moved = Math.max(moved, Math.abs(s.crowd?.x - s0.crowd.x) || 0);
      }
      await touch('touchEnd', []);
    });
    await shot('phone-end');
    assert.ok(moved > 20, `the crowd followed the finger (${moved} px)`);
    assert.ok(s.finish || !s.running, `the stage ended within two minutes: ${JSON.stringify(s)}`);
    assert.deepEqual(problems, []);
  });

  it('a new build takes over once the old one\'s page is closed, and leaves nothing of the old one cached', async () => {
    // A second build of the same game: the packaged assets differ by one byte,
    // so the data file gets a new hashed name and the page a new revision.
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'stampede-build2-'));
    try {
      const game = path.join(work, 'game');
      fs.mkdirSync(game);
      for (const f of fs.readdirSync(site).filter((n) => /^stampede\.[0-9a-f]+\.(js|wasm|data)$/.test(n)))
        fs.copyFileSync(path.join(site, f), path.join(game, f.replace(/\.[0-9a-f]+\./, '.')));
      fs.appendFileSync(path.join(game, 'stampede.data'), Buffer.from([0]));
      const site2 = path.join(work, 'site');
      execFileSync(process.execPath, [path.join(here, '../../apps/web/build-site.mjs'), game,
                                      path.join(site, 'icons'), site2], { stdio: 'pipe' });
      const oldData = fs.readdirSync(site).find((n) => n.endsWith('.data'));
      const newData = fs.readdirSync(site2).find((n) => n.endsWith('.data'));
      assert.notEqual(newData, oldData);

      await serveFolder(site2);
      // The open page is reloaded: the old build still answers it, and the new
      // one installs beside it and waits.
      await page.reload();
      await page.waitForFunction(async () => Boolean((await navigator.serviceWorker.getRegistration())?.waiting),
                                 null, { timeout: kLoadTimeout });
      assert.ok((await cachedFiles()).includes(`/${oldData}`), 'the running build keeps its files');

      // Closed and opened again: the new build answers, and only its files are
      // cached. The browser swaps builds a moment after the last page closes,
      // so a reopening that comes too soon still gets the old one: try again.
      const loadedFiles = () => page.evaluate(() =>
        performance.getEntriesByType('resource').map((r) => new URL(r.name).pathname));
      let loaded = [], attempts = 0;
      for (; attempts < 5 && !loaded.includes(`/${newData}`); ++attempts) {
        await page.close();
        await new Promise((resolve) => setTimeout(resolve, 1500));
        page = watch(await context.newPage());
        await page.goto(url);
        await waitForState('the game running', (st) => st.frame > 0);
        loaded = await loadedFiles();
      }
      figures['phone: reopenings until the new build answered'] = attempts;
      assert.ok(loaded.includes(`/${newData}`), `the new build's data file was loaded: ${loaded.join(' ')}`);
      assert.deepEqual(await cachedFiles(), siteFiles(site2));
      assert.deepEqual(problems, []);
    } finally {
      await serveFolder(site);
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});

describe('Lighthouse, mobile', { skip: process.env.STAMPEDE_LIGHTHOUSE === '0' && 'STAMPEDE_LIGHTHOUSE=0' }, () => {
  it('audits a first visit: performance score, largest contentful paint and total blocking time', async () => {
    const { default: lighthouse } = await import('lighthouse');
    const chromeLauncher = await import('chrome-launcher');
    const chrome = await chromeLauncher.launch({
      chromePath: findChromium(),
      chromeFlags: ['--headless=new', ...kChromeArgs, ...(kRoot ? ['--no-sandbox'] : [])],
      logLevel: 'silent',
    });
    let lhr;
    try {
      // Lighthouse's default settings are its mobile audit: a mid-range phone's
      // screen, a slow 4G network and a four times slower processor, simulated.
      ({ lhr } = await lighthouse(url, { port: chrome.port, logLevel: 'error', onlyCategories: ['performance'] }));
    } finally {
      await chrome.kill();
    }
    assert.equal(lhr.runtimeError, undefined, JSON.stringify(lhr.runtimeError));
    assert.equal(lhr.configSettings.formFactor, 'mobile');
    const audit = (id) => lhr.audits[id]?.numericValue;
    const score = Math.round(100 * lhr.categories.performance.score);
    figures['lighthouse performance score (mobile)'] = score;
    figures['lighthouse largest contentful paint (ms)'] = Math.round(audit('largest-contentful-paint'));
    figures['lighthouse total blocking time (ms)'] = Math.round(audit('total-blocking-time'));
    figures['lighthouse first contentful paint (ms)'] = Math.round(audit('first-contentful-paint'));
    figures['lighthouse speed index (ms)'] = Math.round(audit('speed-index'));
    figures['lighthouse cumulative layout shift'] = audit('cumulative-layout-shift')?.toFixed(3);
    // The page paints something Lighthouse can time: the splash.
    assert.ok(Number.isFinite(audit('largest-contentful-paint')), 'a largest contentful paint was found');
  });
});
