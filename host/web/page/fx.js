'use strict';
const token = document.querySelector('meta[name="fx-token"]').content;

async function api(path, options = {}) {
  const headers = Object.assign({ 'X-FX-Token': token }, options.headers || {});
  const response = await fetch(path, Object.assign({}, options, { headers }));
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || response.statusText);
  return body;
}

async function start() {
  const { effects } = await api('/api/effects');
  const nav = document.getElementById('effects');
  for (const effect of effects) {
    const button = document.createElement('button');
    button.textContent = effect.title;
    button.dataset.effect = effect.name;
    nav.append(button);
  }
}

start();
