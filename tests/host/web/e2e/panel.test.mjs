// Each effect's panel in the browser: every control of its template at its
// layout rectangle with its state, the picture faces, the help cursor over
// the help button only, the help box, and the panel worked by the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  drawnControls, effects, fxPanel, fxRun, launchBrowser, openEffect, panelSource, screenshot, settled, shownView,
  startServer,
} from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}

describe('every control of each template', () => {
  for (const effect of effects) {
    test(`${effect}: at its layout rectangle with its state`, async () => {
      const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
      await openEffect(page, server, effect);
      const source = panelSource(effect);
      const tree = fxPanel(effect);
      assert.equal(tree.length, source.length, 'fx panel and the panel source hold the same items');
      const drawn = new Map((await drawnControls(page)).map((c) => [c.index, c]));
      let windows = 0;
      tree.forEach((item, index) => {
        assert.equal(item.label, source[index].label, `item ${index}'s class`);
        assert.equal(item.id, source[index].id, `item ${index}'s id`);
        if (index === 0 || item.layoutBox) {
          assert.equal(drawn.has(index), false, `layout box ${index} draws nothing`);
          return;
        }
        windows += 1;
        const control = drawn.get(index);
        const what = `${effect} item ${index} (${item.label} ${item.id})`;
        assert.ok(control, `${what} is on the page`);
        assert.equal(control.label, item.label, what);
        assert.equal(control.id, item.id, what);
        assert.deepEqual(control.rect, item.rect, `${what} at its layout rectangle`);
        assert.equal(control.enabled, item.enabled, `${what} enabled`);
        assert.equal(control.checked, item.checked, `${what} checked`);
        if (item.slider) assert.deepEqual(control.slider, item.slider, `${what} range and position`);
        if (item.colour) assert.equal(control.colour, rgb(item.colour), `${what} colour`);
        if (['text', 'push-button', 'radio-button'].includes(item.label) || (item.label === 'frame' && item.text))
          assert.equal(control.text, item.text, `${what} text`);
      });
      assert.equal(drawn.size, windows, 'nothing drawn that the panel does not hold');
      await screenshot(page, `panel-${effect}`, { clip: { x: 0, y: 0, width: 1400, height: 620 } });
      await page.close();
    });
  }
});

test('picture buttons show the plug-in\'s faces: raised, pressed, and dark when checked', async () => {
  const page = await browser.newPage();
  await openEffect(page, server, 'wave');
  const controls = await drawnControls(page);
  const pictures = controls.filter((c) => c.label === 'picture-button');
  assert.equal(pictures.length, 5);
  for (const p of pictures) {
    assert.match(p.faceImage, new RegExp(`/files/bitmap_${p.id}\\.bmp\\?token=`));
    assert.equal(p.face, p.checked ? 2 : 0, `button ${p.id}`);
    assert.equal(p.facePosition, p.checked ? '-64px' : '0px', `button ${p.id}`);
  }
  // The bitmaps decode in the browser: three 16 x 16 faces side by side.
  const sizes = await page.evaluate(async () => Promise.all([...document.querySelectorAll('#panel .face')].map((f) =>
    new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
      image.onerror = () => resolve(null);
      image.src = getComputedStyle(f).backgroundImage.slice(5, -2);
    }))));
  assert.deepEqual(sizes, Array(5).fill([48, 16]));

  // Pressed while the pointer is down on it.
  const square = page.locator('#panel .ctl[data-id="212"]');
  await square.hover();
  await page.mouse.down();
  assert.equal(await square.getAttribute('data-face'), '1');
  await screenshot(page, 'wave-square-pressed', { clip: { x: 0, y: 40, width: 700, height: 300 } });
  await page.mouse.up();
  await page.locator('#panel .ctl[data-id="212"][data-checked="true"]').waitFor();
  await page.close();
});

test('the help cursor shows over the help button only, with its hot spot', async () => {
  const page = await browser.newPage();
  for (const effect of effects) {
    await openEffect(page, server, effect);
    for (const control of await drawnControls(page)) {
      if (control.id === 30000) {
        assert.match(control.cursor, /^url\("[^"]*\/files\/cursor_30000\.cur\?token=[0-9a-f]{32}"\) 3 28, help$/);
      } else {
        assert.equal(control.cursor, 'default', `${effect} ${control.label} ${control.id}`);
      }
    }
    const panelCursor = await page.evaluate(() => getComputedStyle(document.querySelector('#panel')).cursor);
    assert.notEqual(panelCursor, 'help');
  }
  // The cursor file is one the browser decodes: 32 x 32.
  const size = await page.evaluate(() => new Promise((resolve) => {
    const url = getComputedStyle(document.querySelector('#panel .ctl[data-id="30000"]')).cursor.match(/url\("(.*)"\)/)[1];
    const image = new Image();
    image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
    image.onerror = () => resolve(null);
    image.src = url;
  }));
  assert.deepEqual(size, [32, 32]);
  await page.close();
});

test('the help button opens the help box with its caption and text', async () => {
  const page = await browser.newPage({ viewport: { width: 1200, height: 700 } });
  await openEffect(page, server, 'stucco');
  await page.locator('#panel .ctl[data-id="30000"]').click();
  const box = page.locator('#help-box');
  await box.waitFor({ state: 'visible' });
  const [caption, ...text] = fxRun(['help', 'stucco']).trimEnd().split('\n');
  assert.equal(await page.locator('#help-caption').textContent(), caption);
  assert.equal(await page.locator('#help-text').textContent(), text.join('\n').trim());
  await screenshot(page, 'help-stucco');
  await page.locator('#help-ok').click();
  await box.waitFor({ state: 'hidden' });
  await page.close();
});

test('a click and a slider move change the panel and the preview', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'wave');
  const firstJob = await settled(page);
  const first = (await shownView(page)).png;

  await page.locator('#panel .ctl[data-id="212"]').click();
  await page.locator('#panel .ctl[data-id="212"][data-checked="true"]').waitFor();
  assert.equal(await page.locator('#panel .ctl[data-id="211"]').getAttribute('data-checked'), 'false');

  await page.locator('#panel input[data-id="206"]').fill('17');
  await page.locator('#panel .ctl[data-id="207"]', { hasText: /^17$/ }).waitFor();
  await settled(page, firstJob);
  assert.ok(!(await shownView(page)).png.equals(first), 'the preview changed');
  await screenshot(page, 'wave-square-17');
  await page.close();
});

test('a locked Threshold slider moves its siblings and their read-outs', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'threshold');
  await page.locator('#panel input[data-id="11303"]').fill('40');
  for (const readOut of [11300, 11302, 11304])
    await page.locator(`#panel .ctl[data-id="${readOut}"]`, { hasText: /^40%$/ }).waitFor();
  for (const slider of [11301, 11303, 11305])
    assert.equal(await page.locator(`#panel input[data-id="${slider}"]`).inputValue(), '40');

  await page.locator('#panel .ctl[data-id="11600"]').click();  // Unlock
  await page.locator('#panel .ctl[data-id="11600"][data-checked="true"]').waitFor();
  await page.locator('#panel input[data-id="11305"]').fill('90');
  await page.locator('#panel .ctl[data-id="11304"]', { hasText: /^90%$/ }).waitFor();
  assert.equal(await page.locator('#panel .ctl[data-id="11300"]').textContent(), '40%');
  await page.waitForFunction(() => document.querySelector('#preview').complete);
  await screenshot(page, 'threshold-unlocked');
  await page.close();
});

test('Wind\'s radio buttons', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await openEffect(page, server, 'wind');
  await page.locator('#panel .ctl[data-id="203"]').click();
  await page.locator('#panel .ctl[data-id="203"][data-checked="true"]').waitFor();
  assert.equal(await page.locator('#panel .ctl[data-id="201"]').getAttribute('data-checked'), 'false');
  await page.locator('#panel .ctl[data-id="211"]').click();
  await page.locator('#panel .ctl[data-id="211"][data-checked="true"]').waitFor();
  await page.waitForFunction(() => document.querySelector('#preview').complete);
  await screenshot(page, 'wind-stagger-right');
  await page.close();
});
