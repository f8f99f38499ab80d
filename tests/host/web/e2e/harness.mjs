// What the browser tests share: a real fx serve on a free port of
// 127.0.0.1, Debian's Chromium driven by Playwright, fx's own view of each
// panel (fx panel) and the panel sources, raw requests.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../../../..');
export const fxBinary = process.env.FX_BINARY || path.join(sourceDir, 'build/bin/fx');
export const sampleImage = path.join(sourceDir, 'samples/chelsea.png');
export const screenshotDir = process.env.FX_SCREENSHOT_DIR || path.join(sourceDir, 'build/screenshots');
export const effects = ['wave', 'stucco', 'threshold', 'wind'];

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('Chromium is not on PATH (Debian package chromium; or set CHROMIUM)');
}

export async function launchBrowser() {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// fx serve with `args`, until stop(); its address from its first line.
export async function startServer(args = [sampleImage]) {
  const child = spawn(fxBinary, ['serve', ...args, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const address = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ url: m[0], port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`fx serve exited (${code}): ${stderr}`)));
  });
  return {
    ...address,
    pid: child.pid,
    alive: () => child.exitCode === null && child.signalCode === null,
    stderr: () => stderr,
    async stop() {
      if (child.exitCode !== null) return;
      const ended = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

// The page's own token, read from the page as any same-origin script could.
export async function tokenOf(server) {
  const page = await (await fetch(server.url)).text();
  return page.match(/name="fx-token" content="([0-9a-f]{32})"/)[1];
}

// The effect's session, once its panel is given its last settings.
export async function openEffect(page, server, effect) {
  await page.goto(`${server.url}#effect=${effect}`);
  await page.waitForFunction((e) => document.body.dataset.restored === e, effect);
  await page.locator(`#panel .ctl[data-id="30000"]`).waitFor();
  return page.evaluate(() => document.body.dataset.session);
}

// fx panel's tree: one entry a line, in template order.
export function fxPanel(effect) {
  const text = execFileSync(fxBinary, ['panel', effect], { encoding: 'utf8' });
  const line = /^( *)(panel|group|control)(?: ([a-z-]+))? id=(\d+) "((?:[^"\\]|\\.)*)" style=(\S+) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+)(.*)$/;
  return text.trimEnd().split('\n').map((l) => {
    const m = l.match(line);
    if (!m) throw new Error(`unread fx panel line: ${l}`);
    const rest = m[11];
    const range = rest.match(/range=(-?\d+)\.\.(-?\d+) pos=(-?\d+)/);
    return {
      depth: m[1].length / 2,
      kind: m[2],
      label: m[3] || 'panel',
      id: Number(m[4]),
      text: m[5].replace(/\\(.)/g, '$1'),
      rect: [m[7], m[8], m[9], m[10]].map(Number),
      layoutBox: rest.includes('(layout box)'),
      enabled: !rest.includes(' disabled'),
      checked: rest.includes(' checked') ? true : rest.includes(' unchecked') ? false : undefined,
      slider: range ? { low: Number(range[1]), high: Number(range[2]), position: Number(range[3]) } : undefined,
      colour: (rest.match(/colour=(#[0-9A-F]{6})/) || [])[1],
    };
  });
}

// The panel source's items (class, id, text), ids named from the effect's header.
export function panelSource(effect) {
  const ids = {};
  for (const header of [path.join(sourceDir, 'framework/panel/panel_ids.h'),
    path.join(sourceDir, `effects/${effect}/${effect}_ids.h`)]) {
    for (const m of fs.readFileSync(header, 'utf8').matchAll(/^#define\s+(\w+)\s+(\d+)/gm)) ids[m[1]] = Number(m[2]);
  }
  const lines = fs.readFileSync(path.join(sourceDir, `effects/${effect}/${effect}.panel`), 'utf8').split('\n');
  return lines.filter((l) => l.trim() && !l.trim().startsWith('#')).map((l) => {
    const m = l.match(/^( *)(panel|group|control)(?: ([a-z-]+))? .*\bid=(\S+) "([^"]*)"/);
    const id = m[4] in ids ? ids[m[4]] : Number(m[4]);
    return { depth: m[1].length / 2, kind: m[2], label: m[3] || 'panel', id, text: m[5] };
  });
}

export function fxRun(args) {
  return execFileSync(fxBinary, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// A request as any program on this machine may send it.
export function rawRequest(port, { method = 'GET', path: target = '/', headers = {}, body } = {}, host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host, port, method, path: target, headers, agent: false }, (res) => {
      let data = '';
      res.on('data', (d) => { data += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

export function rawBytes(port, bytes, host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host }, () => socket.write(bytes));
    let data = '';
    socket.on('data', (d) => {
      data += d;
      if (/\r\n\r\n/.test(data)) {
        const length = Number((data.match(/Content-Length: (\d+)/i) || [0, 0])[1]);
        if (data.length >= data.indexOf('\r\n\r\n') + 4 + length) socket.end();
      }
    });
    socket.on('end', () => resolve(data));
    socket.on('close', () => resolve(data));
    socket.on('error', reject);
  });
}

// The worker processes of a server, by the session id their folder names.
export function workerOf(sessionId) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let cmdline = '';
    try {
      cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
    } catch {
      continue;
    }
    if (cmdline.includes('--worker-dir') && cmdline.includes(sessionId)) return Number(entry);
  }
  return null;
}

export function tempFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'fx-serve-test-'));
}

export async function screenshot(page, name, options = {}) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const file = path.join(screenshotDir, `${name}.png`);
  await page.screenshot({ path: file, ...options });
  return file;
}

// Each control of the page's panel: where it is (in panel units) and its state.
export async function drawnControls(page) {
  return page.evaluate(() => {
    const scale = Number(getComputedStyle(document.documentElement).getPropertyValue('--scale'));
    const panel = document.querySelector('#panel').getBoundingClientRect();
    return [...document.querySelectorAll('#panel .ctl')].map((e) => {
      const r = e.getBoundingClientRect();
      return {
        index: Number(e.dataset.index),
        id: Number(e.dataset.id),
        label: e.dataset.class,
        rect: [(r.left - panel.left) / scale, (r.top - panel.top) / scale, (r.right - panel.left) / scale,
          (r.bottom - panel.top) / scale].map((v) => Math.round(v * 100) / 100),
        checked: e.dataset.checked === undefined ? undefined : e.dataset.checked === 'true',
        enabled: e.dataset.enabled === 'true',
        text: e.tagName === 'INPUT' ? '' : e.textContent,
        slider: e.tagName === 'INPUT' ? { low: Number(e.min), high: Number(e.max), position: Number(e.value) } : undefined,
        colour: e.classList.contains('colour-swatch') ? getComputedStyle(e).backgroundColor : undefined,
        cursor: getComputedStyle(e).cursor,
        face: e.dataset.face === undefined ? undefined : Number(e.dataset.face),
        faceImage: e.querySelector('.face') ? getComputedStyle(e.querySelector('.face')).backgroundImage : undefined,
        facePosition: e.querySelector('.face') ? getComputedStyle(e.querySelector('.face')).backgroundPositionX : undefined,
      };
    });
  });
}

// Until the preview shows the result of a run later than `afterJob` (a
// job id, or null for any), nothing is running and nothing is waiting to.
export async function settled(page, afterJob = null) {
  await page.waitForFunction((after) => {
    const preview = document.querySelector('#preview');
    const result = document.body.dataset.result;
    return result !== undefined && result !== after && preview.dataset.job === result && !preview.hidden
      && preview.complete && document.querySelector('#redoing').hidden
      && document.querySelector('#cancel').disabled;
  }, afterJob === null ? null : String(afterJob));
  return Number(await page.evaluate(() => document.body.dataset.result));
}

// The result in `format` as the page downloads it: its file and the name
// the page gave it.
export async function download(page, folder, format = 'png') {
  await page.locator('#format').selectOption(format);
  const [file] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  const saved = path.join(folder, `${Date.now()}-${file.suggestedFilename()}`);
  await file.saveAs(saved);
  return { file: saved, name: file.suggestedFilename() };
}

// An image file's pixels as 8-bit RGBA (ImageMagick), or an area of them.
export function rgbaOf(fileOrBytes, area) {
  const crop = area ? ['-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage'] : [];
  const input = Buffer.isBuffer(fileOrBytes) ? 'png:-' : fileOrBytes;
  return execFileSync('convert', [input, ...crop, '-depth', '8', 'rgba:-'],
    Buffer.isBuffer(fileOrBytes) ? { input: fileOrBytes, maxBuffer: 1 << 30 } : { maxBuffer: 1 << 30 });
}

// The picture the preview shows now, its bytes and where it lies in the image.
export async function shownView(page) {
  const view = await page.evaluate(async () => {
    const preview = document.querySelector('#preview');
    const bytes = new Uint8Array(await (await fetch(preview.src)).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    const d = preview.dataset;
    return { png: btoa(text), job: Number(d.job), x: Number(d.x), y: Number(d.y), width: Number(d.width),
      height: Number(d.height), step: Number(d.step), naturalWidth: preview.naturalWidth };
  });
  return { ...view, png: Buffer.from(view.png, 'base64') };
}
