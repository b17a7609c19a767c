import { chromium } from 'playwright-core';
import { createSiteServer } from '../../apps/web/serve.mjs';
const server = createSiteServer('/tmp/prof/site');
await new Promise(r => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;
const b = await chromium.launch({executablePath:'/usr/bin/chromium', args:['--use-angle=swiftshader','--enable-unsafe-swiftshader','--no-sandbox']});
const p = await b.newPage({viewport:{width:412,height:823}, deviceScaleFactor:1.75});
const cdp = await p.context().newCDPSession(p);
await cdp.send('Profiler.enable'); await cdp.send('Profiler.setSamplingInterval', {interval: 100}); await cdp.send('Profiler.start');
await p.goto(url); await p.waitForTimeout(4000);
const { profile } = await cdp.send('Profiler.stop');
const byId = new Map(profile.nodes.map(n => [n.id, n]));
const parent = new Map(); for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
const incl = new Map();
profile.samples.forEach((id, i) => {
  const d = profile.timeDeltas[i+1] ?? 0;
  const seen = new Set(); for (let x = id; x !== undefined; x = parent.get(x)) { const nm = byId.get(x).callFrame.functionName || '(anon)'; if (seen.has(nm)) continue; seen.add(nm); incl.set(nm, (incl.get(nm)||0) + d); }
});
const want = process.argv.slice(2);
for (const [n,t] of [...incl].sort((a,b)=>b[1]-a[1])) if (t > 4000 && (/engine::|game::|main|Module|run|doRun|callMain|preRun|FS_|createData|instantiate|receive/.test(n))) console.log(`${(t/1000).toFixed(0).padStart(5)}ms ${n.slice(0,110)}`);
await b.close(); server.close();
