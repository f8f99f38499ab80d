// What the page shows of the server's side: refusals in words the page can
// act on, the frames of an animated upload to choose from, and the page's
// heartbeat that keeps its session.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { launchBrowser, openEffect, sampleImage, screenshot, startServer, tempFolder } from './harness.mjs';

let browser;
let folder;

before(async () => {
  browser = await launchBrowser();
  folder = tempFolder();
});

after(async () => {
  await browser?.close();
});

test('an animated upload offers its frames, and the one chosen is worked on', async () => {
  const server = await startServer();
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await openEffect(page, server, 'wave');
    assert.equal(await page.locator('#frame-line').isHidden(), true);
    const gif = path.join(folder, 'three.gif');
    execFileSync('convert', ['-size', '40x10', 'xc:red', 'xc:green', 'xc:blue', gif]);
    await page.locator('#upload').setInputFiles(gif);
    await page.locator('#frame-line').waitFor({ state: 'visible' });
    assert.match(await page.locator('#notice').textContent(), /holds 3 frames.*choose one of its frames, 0 to 2/);
    assert.doesNotMatch(await page.locator('#notice').textContent(), /--page/);
    assert.deepEqual(await page.locator('#frame option').allTextContents(), ['frame 0', 'frame 1', 'frame 2']);
    await screenshot(page, 'upload-frames');
    await page.locator('#frame').selectOption('2');
    await page.locator('#frame-use').click();
    await page.locator('#image-info', { hasText: /^three\.gif: 40 × 10/ }).waitFor();
    assert.equal(await page.locator('#frame-line').isHidden(), true);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('an image beyond the limits is refused with what the page lets one do', async () => {
  const server = await startServer([sampleImage, '--limit-pixels', '1000']);
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await openEffect(page, server, 'threshold');
    const text = await page.locator('#notice').textContent();
    assert.match(text, /more than the limit of 1000: upload a smaller image/);
    assert.doesNotMatch(text, /--|FX_LIMIT/);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('the page tells the server it is there while it is open', async () => {
  const server = await startServer();
  try {
    const page = await browser.newPage();
    await page.clock.install();
    const session = await openEffect(page, server, 'wave');
    const heartbeat = page.waitForRequest((r) => r.method() === 'POST' && r.url().endsWith(`/api/s/${session}/alive`));
    await page.clock.fastForward(16000);
    await heartbeat;
    await page.close();
  } finally {
    await server.stop();
  }
});
