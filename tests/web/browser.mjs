// What the browser test and the Lighthouse runs share: which Chromium, and
// the switches it runs with.
import fs from 'node:fs';
import path from 'node:path';

export function findChromium() {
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

// ANGLE on SwiftShader for WebGL2 and the compositor alike: without it each
// frame's commit reads the canvas back to the CPU, which no phone does.
export const kChromeArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                            '--disable-background-networking', '--disable-component-update', '--disable-sync',
                            '--no-first-run', '--disable-quic'];
export const kRoot = process.getuid?.() === 0;  // Chromium refuses to start as root without --no-sandbox
