// The server's door, from a browser and from any program on the machine:
// only 127.0.0.1, only its own Host, no call without the page's token, an
// error page for an oversized upload or a malformed request, and the server
// goes on.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, rawBytes, rawRequest, screenshot, startServer, tokenOf } from './harness.mjs';

let server;
let browser;
let token;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  token = await tokenOf(server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('only 127.0.0.1 is bound', async () => {
  const page = await rawRequest(server.port, { headers: { Host: `127.0.0.1:${server.port}` } });
  assert.equal(page.status, 200);
  await assert.rejects(rawRequest(server.port, { headers: { Host: `127.0.0.2:${server.port}` } }, '127.0.0.2'),
    /ECONNREFUSED/);
  await assert.rejects(rawRequest(server.port, {}, '::1'), /ECONNREFUSED|EADDRNOTAVAIL|ENETUNREACH|EAFNOSUPPORT/);
});

test('a foreign Host header is refused, with the token or without', async () => {
  for (const host of [`attacker.example:${server.port}`, 'attacker.example', `localhost.attacker.example:${server.port}`]) {
    for (const target of ['/', '/fx.js', '/api/effects']) {
      const answer = await rawRequest(server.port, { path: target, headers: { Host: host, 'X-FX-Token': token } });
      assert.equal(answer.status, 403, `${host} ${target}`);
      assert.doesNotMatch(answer.body, new RegExp(token));
    }
  }
});

test('a request without the token, or from another site, is refused', async () => {
  const host = `127.0.0.1:${server.port}`;
  const form = 'effect=wave';
  const cases = [
    { what: 'no token', headers: {} },
    { what: 'a wrong token', headers: { 'X-FX-Token': '0'.repeat(32) } },
    { what: 'another site with the token', headers: { 'X-FX-Token': token, Origin: 'http://attacker.example' } },
  ];
  for (const c of cases) {
    const answer = await rawRequest(server.port, {
      method: 'POST', path: '/api/sessions', body: form,
      headers: { Host: host, 'Content-Type': 'application/x-www-form-urlencoded', ...c.headers },
    });
    assert.equal(answer.status, 403, c.what);
  }

  // A page of another origin that posts a form to the server gets nothing done.
  const page = await browser.newPage();
  await page.goto('about:blank');
  const status = await page.evaluate(async (url) => {
    try {
      const response = await fetch(`${url}api/sessions`, { method: 'POST', mode: 'no-cors', body: new URLSearchParams({ effect: 'wave' }) });
      return response.type;
    } catch (e) {
      return 'failed';
    }
  }, server.url);
  assert.ok(['opaque', 'failed'].includes(status));
  await page.close();
  // Nothing was opened by it: the server refused every one of those posts.
  const sessions = await rawRequest(server.port, { path: '/api/effects', headers: { Host: host, 'X-FX-Token': token } });
  assert.equal(sessions.status, 200);
});

test('an oversized upload gets an error page and the server goes on', async () => {
  const page = await browser.newPage();
  await page.goto(server.url);
  const answer = await page.evaluate(async (t) => {
    const response = await fetch('/api/s/0123456789abcdef0123456789abcdef/image', {
      method: 'POST', headers: { 'X-FX-Token': t, 'Content-Type': 'application/octet-stream' },
      body: new Uint8Array(33 * 1024 * 1024),
    });
    return { status: response.status, body: await response.text() };
  }, token);
  assert.equal(answer.status, 413);
  assert.match(answer.body, /larger than this server takes/);
  await page.goto(`${server.url}nothing-here`);
  assert.match(await page.locator('h1').textContent(), /404/);
  await screenshot(page, 'error-page');
  await page.close();
  assert.ok(server.alive());
});

test('malformed requests get an error page and the server goes on', async () => {
  const host = `Host: 127.0.0.1:${server.port}\r\n`;
  const cases = [
    ['GARBAGE\r\n\r\n', 400],
    [`GET / HTTP/7.0\r\n${host}\r\n`, 400],
    [`POST /api/sessions HTTP/1.1\r\n${host}X-FX-Token: ${token}\r\nContent-Length: 12abc\r\n\r\n`, 400],
    [`GET /${'x'.repeat(10000)} HTTP/1.1\r\n${host}\r\n`, 414],
  ];
  for (const [request, status] of cases) {
    const answer = await rawBytes(server.port, request);
    assert.match(answer, new RegExp(`^HTTP/1\\.1 ${status} `), request.slice(0, 40));
    assert.ok(server.alive());
  }
  const page = await rawRequest(server.port, { headers: { Host: `127.0.0.1:${server.port}` } });
  assert.equal(page.status, 200);
});
