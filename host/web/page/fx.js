'use strict';
// The fx serve page: the effects, one session of this tab, its panel drawn
// from the server's data, the preview and the full run.

const token = document.querySelector('meta[name="fx-token"]').content;
const scale = Number(getComputedStyle(document.documentElement).getPropertyValue('--scale')) || 2;
const $ = (selector) => document.querySelector(selector);

const WS_BORDER = 0x00800000;
const WS_DISABLED = 0x08000000;

const page = {
  effects: [],
  maxUploadBytes: 0,
  effect: null,
  session: null,
  state: null,
  queue: Promise.resolve(),
  queued: 0,
  pendingSlider: null,
  previewWanted: false,
  jobs: { preview: null, full: null },
  streams: { preview: null, full: null },
  ended: false,
};

class ApiError extends Error {
  constructor(status, body) {
    super(body.error || `the server answered ${status}`);
    this.status = status;
    this.ended = Boolean(body.ended);
  }
}

async function api(path, { form, body, contentType, method = 'POST', keepalive = false } = {}) {
  const headers = { 'X-FX-Token': token };
  let payload = body;
  if (form) payload = new URLSearchParams(form);
  if (contentType) headers['Content-Type'] = contentType;
  const response = await fetch(path, { method, headers, body: payload, keepalive });
  let answer = {};
  try {
    answer = await response.json();
  } catch (e) {
    answer = { error: `the server answered ${response.status}` };
  }
  if (!response.ok) throw new ApiError(response.status, answer);
  return answer;
}

function sessionPath(rest) {
  return `/api/s/${page.session}/${rest}`;
}

function withToken(path) {
  return `${path}${path.includes('?') ? '&' : '?'}token=${token}`;
}

function notice(text) {
  const line = $('#notice');
  line.textContent = text || '';
  line.hidden = !text;
}

function failed(error) {
  if (error instanceof ApiError && error.ended) {
    endSession(error.message);
  } else {
    notice(error.message);
  }
}

function endSession(reason) {
  page.ended = true;
  $('#panel').classList.add('ended');
  for (const id of ['#render-full', '#cancel', '#seed-use', '#seed-reroll', '#upload']) $(id).disabled = true;
  $('#progress').hidden = true;
  notice(`${reason} Choose an effect to start a new session.`);
  closeStreams();
}

// ---- the panel -----------------------------------------------------------

function px(value) {
  return `${value * scale}px`;
}

function place(element, rect) {
  element.style.left = px(rect[0]);
  element.style.top = px(rect[1]);
  element.style.width = px(rect[2] - rect[0]);
  element.style.height = px(rect[3] - rect[1]);
}

function pictureFace(item, pressed) {
  const faces = item.picture.faces;
  if (pressed && faces > 1) return 1;
  if (item.checked && faces > 2) return 2;
  return 0;
}

function showFace(element, item, pressed) {
  const face = element.firstChild;
  const index = pictureFace(item, pressed);
  face.style.backgroundPositionX = px(-index * item.picture.faceWidth);
  element.dataset.face = String(index);
}

function makePicture(item) {
  const element = document.createElement('div');
  element.setAttribute('role', 'button');
  element.setAttribute('aria-pressed', String(Boolean(item.checked)));
  element.setAttribute('aria-label', `button ${item.id}`);
  const face = document.createElement('span');
  face.className = 'face';
  const p = item.picture;
  face.style.width = px(p.faceWidth);
  face.style.height = px(p.faceHeight);
  face.style.backgroundImage = `url("${withToken(sessionPath(`files/${p.file}`))}")`;
  face.style.backgroundSize = `${px(p.faces * p.faceWidth)} ${px(p.faceHeight)}`;
  element.append(face);
  showFace(element, item, false);
  element.addEventListener('pointerdown', () => showFace(element, item, true));
  for (const type of ['pointerup', 'pointerleave', 'pointercancel'])
    element.addEventListener(type, () => showFace(element, item, false));
  element.addEventListener('click', () => click(item.id));
  return element;
}

function makeSlider(item) {
  const element = document.createElement('input');
  element.type = 'range';
  element.min = String(item.slider.low);
  element.max = String(item.slider.high);
  element.value = String(item.slider.position);
  element.setAttribute('aria-label', `slider ${item.id}`);
  element.classList.add('slider');
  element.addEventListener('input', () => slide(item.id, Number(element.value)));
  return element;
}

function makeControl(item) {
  switch (item.class) {
    case 'frame': {
      const element = document.createElement('div');
      element.classList.add(`frame-0x${(item.style & 0xffff).toString(16)}`);
      if (item.text) {
        const caption = document.createElement('span');
        caption.className = 'caption';
        caption.textContent = item.text;
        element.append(caption);
      }
      return element;
    }
    case 'text': {
      const element = document.createElement('div');
      element.textContent = item.text;
      const align = item.style & 0x3;
      if (align === 1) element.classList.add('centre');
      if (align === 2) element.classList.add('right');
      return element;
    }
    case 'push-button': {
      const element = document.createElement('div');
      element.setAttribute('role', 'button');
      element.tabIndex = 0;
      element.textContent = item.text;
      element.addEventListener('click', () => click(item.id));
      return element;
    }
    case 'picture-button':
      return makePicture(item);
    case 'radio-button': {
      const element = document.createElement('div');
      element.setAttribute('role', 'radio');
      element.setAttribute('aria-checked', String(Boolean(item.checked)));
      const dot = document.createElement('span');
      dot.className = 'dot';
      const label = document.createElement('span');
      label.textContent = item.text;
      element.append(dot, label);
      element.addEventListener('click', () => click(item.id));
      return element;
    }
    case 'colour-swatch': {
      const element = document.createElement('div');
      element.style.background = item.colour;
      if (item.style & WS_BORDER) element.classList.add('bordered');
      return element;
    }
    case 'slider':
      return makeSlider(item);
    default:
      return document.createElement('div');
  }
}

function drawPanel(state) {
  const panel = $('#panel');
  const items = state.panel.items;
  const root = items[0];
  const hotSpots = new Map(state.cursors.map((c) => [c.file, c]));
  panel.replaceChildren();
  panel.style.width = px(root.rect[2] - root.rect[0]);
  panel.style.height = px(root.rect[3] - root.rect[1]);
  panel.style.background = root.ctlColor.brush;
  panel.style.color = root.ctlColor.text;
  items.forEach((item, index) => {
    // Layout boxes have no window and show nothing.
    if (index === 0 || !item.window || !item.visible) return;
    const element = makeControl(item);
    element.classList.add('ctl', item.class);
    Object.assign(element.dataset, { index: String(index), id: String(item.id), class: item.class });
    if (item.checked !== undefined) {
      element.dataset.checked = String(item.checked);
      if (item.checked) element.classList.add('checked');
    }
    place(element, item.rect);
    if (item.ctlColor) {
      element.style.color = item.ctlColor.text;
      if (item.class !== 'slider' && item.class !== 'colour-swatch') element.style.backgroundColor = item.ctlColor.brush;
    }
    const disabled = !item.enabled || (item.style & WS_DISABLED) !== 0;
    element.dataset.enabled = String(!disabled);
    if (disabled) {
      element.classList.add('disabled');
      element.setAttribute('aria-disabled', 'true');
      if (element.tagName === 'INPUT') element.disabled = true;
    }
    // The cursor the plug-in sets over this window, with its hot spot.
    const cursor = item.cursor && hotSpots.get(item.cursor);
    element.style.cursor = cursor
      ? `url("${withToken(sessionPath(`files/${cursor.file}`))}") ${cursor.x} ${cursor.y}, help`
      : 'default';
    panel.append(element);
  });
  panel.hidden = false;
  $('#choose').hidden = true;
}

function showState(state) {
  page.state = state;
  drawPanel(state);
  const effect = page.effects.find((e) => e.name === page.effect);
  $('#seed-line').hidden = !effect.usesSeed;
  $('#seed').value = String(state.seed);
  const image = state.image;
  $('#image-info').textContent = image
    ? `${image.width} × ${image.height}, ${image.kind}; the preview is ${image.previewWidth} × ${image.previewHeight}`
    : 'No image yet: upload one.';
  $('#render-full').disabled = !image;
  notice(state.notice || '');
  $('#download').hidden = true;
  if (state.messages.length > 0) showMessage(state.messages[state.messages.length - 1]);
}

function showMessage(box) {
  $('#help-caption').textContent = box.caption;
  $('#help-text').textContent = box.text;
  const dialog = $('#help-box');
  if (!dialog.open) dialog.showModal();
  $('#help-ok').focus();
}

// ---- actions, in the order they were made ----------------------------------

function enqueue(work) {
  page.queued += 1;
  page.queue = page.queue
    .then(work)
    .catch(failed)
    .finally(() => {
      page.queued -= 1;
      if (page.queued === 0 && page.previewWanted) {
        page.previewWanted = false;
        enqueue(() => startRender(false));
      }
    });
  return page.queue;
}

function act(rest, form) {
  if (page.ended) return Promise.resolve();
  return enqueue(async () => {
    showState(await api(sessionPath(rest), { form }));
    wantPreview();
  });
}

function click(id) {
  return act('click', { id });
}

// A drag sends the latest position once the one before it is answered.
function slide(id, position) {
  const waiting = page.pendingSlider;
  page.pendingSlider = { id, position };
  if (waiting && waiting.id === id) return;
  enqueue(async () => {
    const move = page.pendingSlider;
    page.pendingSlider = null;
    if (!move) return;
    showState(await api(sessionPath('slider'), { form: { id: move.id, position: move.position } }));
    wantPreview();
  });
}

function wantPreview() {
  if (page.state && page.state.image) page.previewWanted = true;
}

// ---- renders --------------------------------------------------------------

function closeStreams() {
  for (const size of ['preview', 'full']) {
    if (page.streams[size]) page.streams[size].close();
    page.streams[size] = null;
  }
}

async function startRender(full) {
  if (page.ended || !page.state || !page.state.image) return;
  const size = full ? 'full' : 'preview';
  const { job } = await api(sessionPath('render'), { form: { size } });
  page.jobs[size] = job;
  watch(job, size);
  if (full) {
    $('#cancel').disabled = false;
    $('#render-full').disabled = true;
    $('#download').hidden = true;
  }
}

function watch(job, size) {
  if (page.streams[size]) page.streams[size].close();
  const stream = new EventSource(withToken(sessionPath(`jobs/${job}/events`)));
  page.streams[size] = stream;
  const progress = $('#progress');
  const status = $('#run-status');
  const current = () => page.jobs[size] === job;
  const finish = () => {
    stream.close();
    if (page.streams[size] === stream) page.streams[size] = null;
    if (size === 'full') {
      $('#cancel').disabled = true;
      $('#render-full').disabled = page.ended || !page.state.image;
      progress.hidden = true;
    }
  };
  stream.addEventListener('progress', (event) => {
    if (!current() || size !== 'full') return;
    const data = JSON.parse(event.data);
    progress.hidden = false;
    progress.value = data.total > 0 ? data.done / data.total : 0;
    status.textContent = `running: ${data.done} of ${data.total}`;
  });
  stream.addEventListener('done', (event) => {
    finish();
    if (!current()) return;
    const data = JSON.parse(event.data);
    const image = $('#preview');
    image.src = withToken(sessionPath(`jobs/${job}/image`));
    image.hidden = false;
    image.dataset.job = String(job);
    image.dataset.size = size;
    $('#preview-caption').textContent =
      size === 'full' ? `The full result, ${data.width} × ${data.height}` : `Preview, ${data.width} × ${data.height}`;
    if (size === 'full') {
      status.textContent = 'done';
      const link = $('#download');
      link.href = withToken(sessionPath(`jobs/${job}/image?download=1`));
      link.download = `${page.effect}-result.png`;
      link.textContent = `Download the result (${data.width} × ${data.height} PNG)`;
      link.hidden = false;
    }
  });
  stream.addEventListener('cancelled', () => {
    finish();
    if (current() && size === 'full') status.textContent = 'cancelled';
  });
  stream.addEventListener('failed', (event) => {
    finish();
    if (current()) notice(JSON.parse(event.data).message);
  });
  stream.addEventListener('ended', (event) => {
    finish();
    endSession(JSON.parse(event.data).message);
  });
  stream.addEventListener('gone', finish);
  stream.onerror = finish;
}

async function cancelFull() {
  const job = page.jobs.full;
  if (job !== null) await api(sessionPath(`jobs/${job}/cancel`)).catch(failed);
}

// ---- sessions -------------------------------------------------------------

function endThisSession(keepalive = false) {
  if (!page.session || page.ended) return;
  api(sessionPath('end'), { keepalive }).catch(() => {});
}

async function openEffect(name) {
  closeStreams();
  endThisSession();
  page.session = null;
  page.ended = false;
  page.effect = name;
  page.jobs = { preview: null, full: null };
  page.queue = Promise.resolve();
  for (const button of document.querySelectorAll('#effects button'))
    button.setAttribute('aria-pressed', String(button.dataset.effect === name));
  $('#panel').classList.remove('ended');
  for (const id of ['#render-full', '#seed-use', '#seed-reroll', '#upload']) $(id).disabled = false;
  $('#preview').hidden = true;
  $('#preview-caption').textContent = '';
  $('#run-status').textContent = '';
  try {
    const answer = await api('/api/sessions', { form: { effect: name } });
    page.session = answer.session;
    document.body.dataset.session = answer.session;
    $('#preview-area').hidden = false;
    showState(answer.state);
    wantPreview();
    enqueue(() => {});
  } catch (error) {
    failed(error);
  }
}

async function upload(file) {
  if (file.size > page.maxUploadBytes) {
    notice(`${file.name} is larger than the ${Math.round(page.maxUploadBytes / 1048576)} MiB this server takes.`);
    return;
  }
  await enqueue(async () => {
    showState(await api(sessionPath('image'), { body: file, contentType: 'application/octet-stream' }));
    wantPreview();
  });
}

async function start() {
  const answer = await api('/api/effects', { method: 'GET' });
  page.effects = answer.effects;
  page.maxUploadBytes = answer.maxUploadBytes;
  const nav = $('#effects');
  for (const effect of page.effects) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = effect.title;
    button.dataset.effect = effect.name;
    button.setAttribute('aria-pressed', 'false');
    button.addEventListener('click', () => openEffect(effect.name));
    nav.append(button);
  }
  $('#render-full').addEventListener('click', () => enqueue(() => startRender(true)));
  $('#cancel').addEventListener('click', cancelFull);
  $('#seed-use').addEventListener('click', () => act('seed', { seed: $('#seed').value }));
  $('#seed-reroll').addEventListener('click', () => act('seed', { reroll: '1' }));
  $('#upload').addEventListener('change', (event) => {
    if (event.target.files.length > 0) upload(event.target.files[0]);
  });
  window.addEventListener('pagehide', () => endThisSession(true));
  const wanted = new URLSearchParams(location.hash.slice(1)).get('effect');
  if (wanted && page.effects.some((e) => e.name === wanted)) openEffect(wanted);
}

start().catch(failed);
