// The page as a filter dialog: the preview is the result of the run over
// the whole image (at 100 % the download's pixels; panned, zoomed out), alpha
// over a checkerboard, downloads in each format as fx apply writes them, the
// settings kept per effect, the keyboard and the names a reader says, and
// the layout at 800 pixels.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  download, drawnControls, effects, fxPanel, fxRun, launchBrowser, openEffect, rgbaOf, screenshot, settled,
  shownView, startServer, tempFolder,
} from './harness.mjs';

let server;
let browser;
const folder = tempFolder();
const photo = path.join(folder, 'photo.png');

before(async () => {
  // RGBA, larger than the preview's box, so that it pans.
  execFileSync('convert', ['-size', '900x700', '-seed', '5', 'plasma:fractal', '(', '-size', '900x700',
    'gradient:white-black', ')', '-alpha', 'off', '-compose', 'CopyOpacity', '-composite', photo]);
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function uploadPhoto(page) {
  await page.locator('#upload').setInputFiles(photo);
  await page.locator('#image-info', { hasText: /^photo\.png: 900 × 700/ }).waitFor();
}

// The view shown now against the same area of `file`.
async function assertViewIsAreaOf(page, file, what) {
  const view = await shownView(page);
  assert.equal(view.step, 1, `${what}: at 100 %`);
  assert.equal(view.naturalWidth, view.width, `${what}: one pixel a pixel`);
  assert.ok(rgbaOf(view.png).equals(rgbaOf(file, view)), `${what}: the download's pixels at ${view.x},${view.y}`);
  return view;
}

test('the preview at 100 % is the download\'s pixels, and it pans and zooms out', async () => {
  const page = await browser.newPage({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'wave');
  await uploadPhoto(page);
  const first = await settled(page);
  await page.locator('#panel input[data-id="206"]').fill('30');
  await page.locator('#panel .ctl[data-id="207"]', { hasText: /^30$/ }).waitFor();
  await settled(page, first);
  const { file, name } = await download(page, folder);
  assert.equal(name, 'photo-wave.png');

  const start = await assertViewIsAreaOf(page, file, 'at first');
  assert.deepEqual([start.x, start.y], [0, 0]);
  assert.ok(start.width < 900, 'the box shows a part of the image at 100 %');
  // Scrolled, and dragged with the pointer.
  await page.evaluate(() => {
    const viewport = document.querySelector('#viewport');
    viewport.scrollLeft = 150;
    viewport.scrollTop = 100;
  });
  await page.waitForFunction(() => document.querySelector('#preview').dataset.x === '150');
  await assertViewIsAreaOf(page, file, 'scrolled');
  const box = await page.locator('#viewport').boundingBox();
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(box.x + 140, box.y + 170, { steps: 4 });
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector('#preview').dataset.x === '210');
  const dragged = await assertViewIsAreaOf(page, file, 'dragged');
  assert.ok(dragged.y > 100, 'dragged down too, as far as the image goes');

  // Zoomed out: the whole result, smaller.
  await page.locator('#zoom').selectOption('fit');
  await page.waitForFunction(() => document.querySelector('#preview').dataset.step !== '1');
  const whole = await shownView(page);
  assert.deepEqual([whole.x, whole.y, whole.width, whole.height], [0, 0, 900, 700]);
  assert.equal(whole.naturalWidth, Math.ceil(900 / whole.step));
  await page.close();
});

test('every effect\'s page with an RGBA upload, at 100 % and zoomed out; the upload stays across effects',
  async () => {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await openEffect(page, server, 'wave');
    await uploadPhoto(page);
    for (const effect of effects) {
      if (effect !== 'wave') await page.locator(`#effects button[data-effect="${effect}"]`).click();
      await page.waitForFunction((e) => document.body.dataset.restored === e, effect);
      await page.locator('#image-info', { hasText: /^photo\.png: 900 × 700/ }).waitFor();
      await page.locator('#zoom').selectOption('1');
      const job = await settled(page);
      await screenshot(page, `dialog-${effect}-100`);
      await page.locator('#zoom').selectOption('fit');
      await page.waitForFunction((j) => {
        const p = document.querySelector('#preview');
        return p.dataset.job === j && p.dataset.step !== '1' && p.complete;
      }, String(job));
      await screenshot(page, `dialog-${effect}-zoomed-out`);
    }
    await page.close();
  });

test('alpha shows over a checkerboard, and each format downloads as fx apply writes it', async () => {
  const page = await browser.newPage({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'threshold');
  await uploadPhoto(page);
  assert.match(await page.locator('#image-info').textContent(), /with alpha \(shown over a checkerboard\)$/);
  await settled(page);
  const pixels = rgbaOf((await shownView(page)).png);
  const alphas = new Set();
  for (let i = 3; i < pixels.length; i += 4) alphas.add(pixels[i]);
  assert.ok(alphas.size > 100, 'the view keeps alpha');
  assert.match(await page.locator('#preview').evaluate((e) => getComputedStyle(e).backgroundImage), /conic-gradient/);
  for (const [format, extension] of [['png', 'png'], ['jpeg', 'jpg'], ['webp', 'webp'], ['tiff', 'tif']]) {
    const { file, name } = await download(page, folder, format);
    assert.equal(name, `photo-threshold.${extension}`);
    const cli = path.join(folder, `cli.${extension}`);
    fxRun(['apply', 'threshold', photo, '-o', cli, '--quiet']);
    assert.ok(fs.readFileSync(file).equals(fs.readFileSync(cli)), `${format}: the same bytes as fx apply`);
  }
  await page.close();
});

test('each effect keeps its last settings and seed, across effects and reloads, until reset', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await openEffect(page, server, 'wave');
  await page.locator('#panel .ctl[data-id="213"]').click();
  await page.locator('#panel input[data-id="206"]').fill('23');
  await page.locator('#panel .ctl[data-id="207"]', { hasText: /^23$/ }).waitFor();
  await page.locator('#panel .ctl[data-id="213"][data-checked="true"]').waitFor();

  await page.locator('#effects button[data-effect="stucco"]').click();
  await page.waitForFunction(() => document.body.dataset.restored === 'stucco');
  await page.locator('#seed').fill('777');
  await page.locator('#seed-use').click();
  await page.waitForFunction(() => document.querySelector('#seed').value === '777');
  await page.locator('#panel input[data-id="224"]').fill('4');
  await page.locator('#panel .ctl[data-id="225"]', { hasText: /^4$/ }).waitFor({ state: 'attached' });

  const waveRestored = async () => {
    await page.waitForFunction(() => document.body.dataset.restored === 'wave');
    assert.equal(await page.locator('#panel .ctl[data-id="213"]').getAttribute('data-checked'), 'true');
    assert.equal(await page.locator('#panel input[data-id="206"]').inputValue(), '23');
    assert.equal(await page.locator('#panel .ctl[data-id="207"]').textContent(), '23');
  };
  await page.locator('#effects button[data-effect="wave"]').click();
  await waveRestored();
  await page.reload();
  await waveRestored();
  await page.locator('#effects button[data-effect="stucco"]').click();
  await page.waitForFunction(() => document.body.dataset.restored === 'stucco');
  assert.equal(await page.locator('#seed').inputValue(), '777');
  assert.equal(await page.locator('#panel input[data-id="224"]').inputValue(), '4');

  // Reset: the panel's defaults, and nothing kept any more.
  const defaults = new Map(fxPanel('stucco').filter((i) => i.slider).map((i) => [i.id, i.slider.position]));
  await page.locator('#reset').click();
  await page.waitForFunction((d) => document.body.dataset.restored === 'stucco'
    && document.querySelector('#panel input[data-id="224"]').value === d, String(defaults.get(224)));
  assert.notEqual(await page.locator('#seed').inputValue(), '777');
  await page.reload();
  await page.locator('#effects button[data-effect="stucco"]').click();
  await page.waitForFunction(() => document.body.dataset.restored === 'stucco');
  for (const [id, position] of defaults)
    assert.equal(await page.locator(`#panel input[data-id="${id}"]`).inputValue(), String(position), `slider ${id}`);
  await context.close();
});

test('every control is reached with Tab in the panel\'s order, worked with Enter and Space, and named', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  for (const effect of effects) {
    await openEffect(page, server, effect);
    const workable = (await drawnControls(page))
      .filter((c) => ['push-button', 'picture-button', 'radio-button', 'slider'].includes(c.label))
      .sort((a, b) => a.index - b.index);
    await page.locator(`#panel .ctl[data-index="${workable[0].index}"]`).focus();
    const reached = [];
    for (let n = 0; n < workable.length; n += 1) {
      reached.push(await page.evaluate(() => Number(document.activeElement.dataset.index)));
      await page.keyboard.press('Tab');
    }
    assert.deepEqual(reached, workable.map((c) => c.index), `${effect}: the tab order`);
    for (const control of workable) {
      const name = await page.locator(`#panel .ctl[data-index="${control.index}"]`).getAttribute('aria-label');
      assert.ok(name && !/\d{3}/.test(name), `${effect} ${control.label} ${control.id} is named (${name})`);
    }
    for (const picture of workable.filter((c) => c.label === 'picture-button'))
      assert.ok(await page.locator(`#panel .ctl[data-index="${picture.index}"]`).getAttribute('title'),
        `${effect} picture ${picture.id} has a tooltip`);
  }

  // Names a reader says, from the captions and from the options' words.
  const named = [
    ['wave', 'button', 'Shape: square'], ['wave', 'button', 'Direction: horizontal'], ['wave', 'slider', 'Amplitude'],
    ['wave', 'button', 'Help about Wave'], ['stucco', 'button', 'Light: top-left'], ['stucco', 'slider', 'Brightness'],
    ['stucco', 'slider', 'Crack Spacing'], ['threshold', 'button', 'Unlock'], ['threshold', 'slider', 'Blue-yellow'],
    ['wind', 'radio', 'Blast'], ['wind', 'button', 'Direction: right'],
  ];
  for (const [effect, role, name] of named) {
    await openEffect(page, server, effect);
    assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${effect}: ${role} "${name}"`);
  }

  // Enter and Space work picture and radio buttons.
  const pressed = [['wave', 212, 'Enter'], ['wave', 213, ' '], ['wind', 203, ' '], ['wind', 202, 'Enter']];
  for (const [effect, id, key] of pressed) {
    if (await page.evaluate(() => document.body.dataset.restored) !== effect) await openEffect(page, server, effect);
    await page.locator(`#panel .ctl[data-id="${id}"]`).focus();
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    await page.locator(`#panel .ctl[data-id="${id}"][data-checked="true"]`).waitFor();
    assert.equal(await page.evaluate(() => Number(document.activeElement.dataset.id)), id, 'the focus stays');
  }
  await page.close();
});

test('a slider dragged with the pointer follows it to the end while the panel answers', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'wave');
  const slider = page.locator('#panel input[data-id="206"]');
  const box = await slider.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 12; step += 1) {
    await page.mouse.move(box.x + box.width / 2 - (step * box.width) / 20, box.y + box.height / 2);
    // Time for the panel's answers to arrive between the moves.
    await page.waitForTimeout(40);
  }
  await page.mouse.up();
  await page.locator('#panel .ctl[data-id="207"]', { hasText: /^1$/ }).waitFor();
  assert.equal(await slider.inputValue(), '1');
  await page.close();
});

test('at 800 pixels the preview keeps to its card; read-outs clear their sliders; nothing fails to load',
  async () => {
    const page = await browser.newPage({ viewport: { width: 800, height: 900 } });
    const failures = [];
    page.on('response', (r) => { if (r.status() >= 400) failures.push(`${r.status()} ${r.url()}`); });
    // The page closes a job's event stream itself once the job is over.
    page.on('requestfailed', (r) => {
      if (r.failure().errorText !== 'net::ERR_ABORTED') failures.push(`failed ${r.url()}`);
    });
    await openEffect(page, server, 'stucco');
    await settled(page);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 800, 'no sideways scrolling');
    const card = await page.locator('#preview-area').boundingBox();
    const viewport = await page.locator('#viewport').boundingBox();
    assert.ok(card.x + card.width <= 800, 'the card fits');
    assert.ok(viewport.x >= card.x && viewport.x + viewport.width <= card.x + card.width, 'the preview fits its card');
    for (const [slider, readOut] of [[224, 225], [220, 221], [222, 223]]) {
      const [sliderBox, textBox] = await page.evaluate(([s, t]) => {
        const range = document.createRange();
        range.selectNodeContents(document.querySelector(`#panel .ctl[data-id="${t}"]`));
        const text = range.getBoundingClientRect();
        const bar = document.querySelector(`#panel .ctl[data-id="${s}"]`).getBoundingClientRect();
        return [{ right: bar.right }, { left: text.left, width: text.width }];
      }, [slider, readOut]);
      assert.ok(textBox.width > 0, `read-out ${readOut} shows`);
      assert.ok(textBox.left >= sliderBox.right - 0.5, `read-out ${readOut} is beside its slider`);
    }
    await screenshot(page, 'stucco-800-wide', { fullPage: true });
    assert.deepEqual(failures, []);
    await page.close();
  });
