// Lighthouse's mobile audit of the built site, several times over, for the
// performance notes: each run's score, paints and blocking time, the long
// tasks it blamed, then the range over the runs. The browser test runs the
// same audit once.
//
//   node tests/web/lighthouse-runs.mjs [RUNS] [--trace DIR]
//
// --trace DIR keeps each run's trace (run-N.json), which chrome://tracing and
// Perfetto open.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { createSiteServer } from '../../apps/web/serve.mjs';
import { findChromium, kChromeArgs, kRoot } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.STAMPEDE_WEB_SITE || path.join(here, '../../build-web/site'));
const args = process.argv.slice(2);
const traceAt = args.indexOf('--trace');
const traceDir = traceAt >= 0 ? args.splice(traceAt, 2)[1] : null;
const runs = Number(args[0] || 5);
if (!Number.isInteger(runs) || runs < 1) {
  console.error('usage: lighthouse-runs.mjs [RUNS] [--trace DIR]');
  process.exit(2);
}
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`no web build in ${site} (scripts/build-web.sh)`);
  process.exit(1);
}
if (traceDir) fs.mkdirSync(traceDir, { recursive: true });

const server = createSiteServer(site);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const keys = ['score', 'lcp', 'tbt', 'fcp', 'si', 'cls'];
const all = Object.fromEntries(keys.map((k) => [k, []]));
try {
  for (let n = 1; n <= runs; ++n) {
    // A new browser each run: a first visit, nothing cached.
    const chrome = await chromeLauncher.launch({
      chromePath: findChromium(),
      chromeFlags: ['--headless=new', ...kChromeArgs, ...(kRoot ? ['--no-sandbox'] : [])],
      logLevel: 'silent',
    });
    let result;
    try {
      result = await lighthouse(url, { port: chrome.port, logLevel: 'error', onlyCategories: ['performance'] });
    } finally {
      await chrome.kill();
    }
    const { lhr, artifacts } = result;
    if (lhr.runtimeError) throw new Error(JSON.stringify(lhr.runtimeError));
    const audit = (id) => lhr.audits[id]?.numericValue ?? NaN;
    const run = {
      score: Math.round(100 * lhr.categories.performance.score),
      lcp: Math.round(audit('largest-contentful-paint')),
      tbt: Math.round(audit('total-blocking-time')),
      fcp: Math.round(audit('first-contentful-paint')),
      si: Math.round(audit('speed-index')),
      cls: Number(audit('cumulative-layout-shift').toFixed(3)),
    };
    for (const k of keys) all[k].push(run[k]);
    const tasks = (lhr.audits['long-tasks']?.details?.items ?? [])
      .map((t) => `${Math.round(t.duration)}@${Math.round(t.startTime)}`);
    console.log(`run ${n}: score ${run.score}, LCP ${run.lcp} ms, TBT ${run.tbt} ms, FCP ${run.fcp} ms, ` +
                `SI ${run.si} ms, CLS ${run.cls}; long tasks (ms@ms) ${tasks.join(' ') || 'none'}`);
    if (traceDir) fs.writeFileSync(path.join(traceDir, `run-${n}.json`), JSON.stringify(artifacts.Trace));
  }
} finally {
  server.close();
}
const range = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return `median ${s[Math.floor((s.length - 1) / 2)]} (${s[0]}-${s[s.length - 1]})`;
};
console.log(`${runs} runs: score ${range(all.score)}, LCP ${range(all.lcp)} ms, TBT ${range(all.tbt)} ms, ` +
            `FCP ${range(all.fcp)} ms, SI ${range(all.si)} ms, CLS ${range(all.cls)}`);
