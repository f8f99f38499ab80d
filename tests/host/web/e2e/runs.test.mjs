// Runs from the page: the result downloaded equals fx apply's for the same
// settings and seed, a long run and its encoding are cancelled, a click
// during a run, uploads, two tabs at once, and a worker that dies.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  download, fxRun, launchBrowser, openEffect, sampleImage, screenshot, settled, startServer, tempFolder, workerOf,
} from './harness.mjs';

let server;
let browser;
const folder = tempFolder();

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function resultFile(page, afterJob = null) {
  await settled(page, afterJob);
  return (await download(page, folder)).file;
}

test('working the panel gives fx apply\'s image for the same settings and seed', async () => {
  const page = await browser.newPage({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'stucco');
  await page.locator('#seed').fill('4321');
  await page.locator('#seed-use').click();
  await page.waitForFunction(() => document.querySelector('#seed').value === '4321');
  await page.locator('#panel .ctl[data-id="211"]').click();  // light from the top
  await page.locator('#panel .ctl[data-id="211"][data-checked="true"]').waitFor();
  for (const [id, value] of [[224, '5'], [220, '20'], [222, '8']]) {
    await page.locator(`#panel input[data-id="${id}"]`).fill(value);
    // Brightness's read-out has no width in the layout: attached, not visible.
    await page.locator(`#panel .ctl[data-id="${id + 1}"]`, { hasText: new RegExp(`^${value}$`) })
      .waitFor({ state: 'attached' });
  }
  const job = await settled(page);
  const fromPage = await resultFile(page);
  assert.match(path.basename(fromPage), /-chelsea-stucco\.png$/);
  await screenshot(page, 'stucco-full-result');

  const fromCli = path.join(folder, 'cli-stucco.png');
  fxRun(['apply', 'stucco', sampleImage, '-o', fromCli, '--seed', '4321', '--light', 'top', '--brightness', '5',
    '--spacing', '20', '--depth', '8', '--quiet']);
  assert.ok(fs.readFileSync(fromPage).equals(fs.readFileSync(fromCli)), 'the same bytes as fx apply');

  // Re-rolled, the seed differs and so does the picture; set back, it is the same again.
  await page.locator('#seed-reroll').click();
  await page.waitForFunction(() => document.querySelector('#seed').value !== '4321');
  const rerolled = await resultFile(page, job);
  assert.ok(!fs.readFileSync(rerolled).equals(fs.readFileSync(fromCli)));
  await page.close();
});

test('a long run and the encoding of its result say their stage, and Cancel stops either', async () => {
  const big = path.join(folder, 'big.png');
  execFileSync('convert', ['-size', '6000x5000', 'gradient:orange-navy', big]);
  const bigServer = await startServer([big]);
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await openEffect(page, bigServer, 'stucco');
    const first = await settled(page);
    // A change redoes the preview: the last picture stays, with a sign, until the new run is done.
    await page.locator('#panel input[data-id="222"]').fill('10');
    await page.locator('#redoing').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#preview').getAttribute('data-job'), String(first));
    await page.waitForFunction(() => /^applying the effect: \d+ %$/.test(
      document.querySelector('#run-status').textContent));
    // A click during the run is taken: the run stops and one with the new settings starts.
    await page.locator('#panel .ctl[data-id="216"]').click();
    await page.locator('#panel .ctl[data-id="216"][data-checked="true"]').waitFor();
    await page.waitForFunction(() => {
      const progress = document.querySelector('#progress');
      return !progress.hidden && progress.value > 0;
    });
    await screenshot(page, 'stucco-long-run');
    await page.locator('#cancel').click();
    await page.locator('#run-status', { hasText: /^cancelled/ }).waitFor();
    assert.equal(await page.locator('#cancel').isDisabled(), true);
    assert.equal(await page.locator('#notice').isHidden(), true, 'no notice left of the click');
    assert.equal(await page.locator('#preview').getAttribute('data-job'), String(first), 'the last picture stays');

    // The encoding of the large result: its own stage, and Cancel stops it too.
    await page.locator('#panel input[data-id="222"]').fill('0');
    await settled(page, first);
    await page.locator('#download').click();
    await page.waitForFunction(() => /^encoding the PNG: \d+ %$/.test(document.querySelector('#run-status').textContent));
    await page.locator('#cancel').click();
    await page.locator('#run-status', { hasText: /^cancelled$/ }).waitFor();
    assert.equal(await page.locator('#download').isDisabled(), false);

    // Reading a large upload: its stage, and Cancel keeps the image before.
    const other = path.join(folder, 'other.png');
    execFileSync('convert', ['-size', '8000x6000', 'gradient:navy-orange', other]);
    await page.locator('#upload').setInputFiles(other);
    await page.waitForFunction(() => /^reading the image: \d+ % \(\d+ of 6000 rows\)$/.test(
      document.querySelector('#run-status').textContent));
    await page.locator('#cancel').click();
    await page.locator('#run-status', { hasText: /^cancelled: the image before stays$/ }).waitFor();
    assert.match(await page.locator('#image-info').textContent(), /^big\.png: 6000 × 5000/);
    await page.close();
  } finally {
    await bigServer.stop();
  }
});

test('an upload replaces the image; one that is no image is refused with a message', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'wave');
  const small = path.join(folder, 'small.png');
  execFileSync('convert', ['-size', '120x80', 'plasma:fractal', '-seed', '3', small]);
  await page.locator('#upload').setInputFiles(small);
  await page.locator('#image-info', { hasText: /^small\.png: 120 × 80, 24-bit colour$/ }).waitFor();
  await page.waitForFunction(() => {
    const p = document.querySelector('#preview');
    return p.complete && p.naturalWidth === 120;
  });
  await page.locator('#upload').setInputFiles({ name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
  await page.locator('#notice').waitFor({ state: 'visible' });
  assert.match(await page.locator('#notice').textContent(), /cannot read|not/);
  assert.doesNotMatch(await page.locator('#notice').textContent(), /\/tmp\//);
  assert.match(await page.locator('#image-info').textContent(), /^small\.png: 120 × 80/);
  await screenshot(page, 'upload-refused');
  await page.close();
});

test('two tabs on two effects at once keep their own sessions', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const wave = await context.newPage();
  const threshold = await context.newPage();
  const waveSession = await openEffect(wave, server, 'wave');
  const thresholdSession = await openEffect(threshold, server, 'threshold');
  assert.notEqual(waveSession, thresholdSession);
  const waveWorker = workerOf(waveSession);
  const thresholdWorker = workerOf(thresholdSession);
  assert.ok(waveWorker && thresholdWorker && waveWorker !== thresholdWorker, 'a worker process each');

  await Promise.all([
    wave.locator('#panel input[data-id="206"]').fill('9'),
    threshold.locator('#panel input[data-id="11301"]').fill('66'),
  ]);
  await wave.locator('#panel .ctl[data-id="207"]', { hasText: /^9$/ }).waitFor();
  await threshold.locator('#panel .ctl[data-id="11304"]', { hasText: /^66%$/ }).waitFor();
  await wave.locator('#panel .ctl[data-id="213"]').click();
  await wave.locator('#panel .ctl[data-id="213"][data-checked="true"]').waitFor();
  await threshold.reload();
  await threshold.locator('#panel .ctl[data-id="30000"]').waitFor();
  // A reload is a new session, given the effect's last settings; the other tab keeps its own.
  await threshold.waitForFunction(() => document.body.dataset.restored === 'threshold'
    && document.querySelector('#panel input[data-id="11301"]').value === '66');
  assert.notEqual(workerOf(await threshold.evaluate(() => document.body.dataset.session)), thresholdWorker);
  assert.equal(await wave.locator('#panel input[data-id="206"]').inputValue(), '9');
  assert.equal(await wave.locator('#panel .ctl[data-id="207"]').textContent(), '9');

  // A worker that dies ends its own session with a message; the other tab goes on.
  process.kill(waveWorker, 'SIGKILL');
  await wave.locator('#panel .ctl[data-id="209"]').click();
  await wave.locator('#notice', { hasText: 'The Wave worker stopped (killed by signal 9' }).waitFor();
  assert.match(await wave.locator('#notice').textContent(), /Choose an effect to start a new session\.$/);
  await screenshot(wave, 'worker-died');
  await threshold.locator('#panel .ctl[data-id="11600"]').click();
  await threshold.locator('#panel .ctl[data-id="11600"][data-checked="true"]').waitFor();
  assert.ok(server.alive());
  // A new session for the tab whose worker died.
  await wave.locator('#effects button[data-effect="wave"]').click();
  await wave.locator('#panel:not(.ended) .ctl[data-id="30000"]').waitFor();
  await context.close();
});
