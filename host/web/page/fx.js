'use strict';
// The fx serve page, a filter dialog: the effects, one session of this tab,
// its panel drawn from the server's data, the preview (views of the
// effect's run over the whole image, which every change starts again) and
// the download of that result.

const token = document.querySelector('meta[name="fx-token"]').content;
const scale = Number(getComputedStyle(document.documentElement).getPropertyValue('--scale')) || 2;
const $ = (selector) => document.querySelector(selector);

const WS_BORDER = 0x00800000;
const WS_DISABLED = 0x08000000;
const ID_HELP = 30000;
const NO_ID = 0xffff;

const page = {
  effects: [],
  maxUploadBytes: 0,
  effect: null,
  session: null,
  state: null,
  generation: 0,  // grows with every new session; answers of an older one are dropped
  queue: Promise.resolve(),
  queued: 0,
  pendingSlider: null,
  runWanted: false,
  job: null,  // { id, kind, format } running: a run of the effect or an encoding
  stream: null,
  result: null,  // { job, width, height }: the run the preview shows
  viewSeq: 0,
  viewUrl: null,
  upload: null,  // the file uploaded, given to the next effect's session too
  restoring: false,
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

function status(text) {
  $('#run-status').textContent = text;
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
  for (const id of ['#download', '#cancel', '#seed-use', '#seed-reroll', '#upload', '#reset']) $(id).disabled = true;
  $('#progress').hidden = true;
  showRedoing(false);
  notice(`${reason} Choose an effect to start a new session.`);
  closeStream();
}

// ---- settings kept per effect ----------------------------------------------

// In this page's memory, and in the browser's storage where it may keep them.
const keptSettings = new Map();
const storageKey = (effect) => `fx-serve.settings.${effect}`;

function storedSettings(effect) {
  try {
    const text = localStorage.getItem(storageKey(effect));
    if (text) return JSON.parse(text);
  } catch (e) {
    // No storage, or not ours: this page's memory only.
  }
  return keptSettings.get(effect) || null;
}

function settingsOf(state) {
  const buttons = [];
  const sliders = {};
  for (const item of state.panel.items) {
    if (!item.window) continue;
    if ((item.class === 'picture-button' || item.class === 'radio-button') && item.checked) buttons.push(item.id);
    if (item.class === 'slider') sliders[item.id] = item.slider.position;
  }
  return { buttons, sliders, seed: state.seed };
}

function keepSettings() {
  if (page.restoring || page.ended || !page.state) return;
  const settings = settingsOf(page.state);
  keptSettings.set(page.effect, settings);
  try {
    localStorage.setItem(storageKey(page.effect), JSON.stringify(settings));
  } catch (e) {
    // Kept in this page's memory only.
  }
}

function forgetSettings(effect) {
  keptSettings.delete(effect);
  try {
    localStorage.removeItem(storageKey(effect));
  } catch (e) {
    // Nothing was stored.
  }
}

// The next action that brings the panel nearer to `saved`: the seed, then
// the buttons checked, then the sliders, each tried once.
function nextRestoreStep(saved, state, tried) {
  const items = new Map(state.panel.items.filter((i) => i.window).map((i) => [i.id, i]));
  const effect = page.effects.find((e) => e.name === page.effect);
  const steps = [];
  if (effect.usesSeed && Number.isInteger(saved.seed) && saved.seed !== state.seed)
    steps.push({ key: 'seed', path: 'seed', form: { seed: saved.seed } });
  for (const id of saved.buttons || []) {
    const item = items.get(id);
    if (item && item.checked === false) steps.push({ key: `b${id}`, path: 'click', form: { id } });
  }
  for (const [id, position] of Object.entries(saved.sliders || {})) {
    const item = items.get(Number(id));
    if (item && item.slider && item.slider.position !== position)
      steps.push({ key: `s${id}`, path: 'slider', form: { id, position } });
  }
  return steps.find((step) => !tried.has(step.key)) || null;
}

async function restoreSettings(saved, generation) {
  page.restoring = true;
  try {
    const tried = new Set();
    for (let step = nextRestoreStep(saved, page.state, tried); step; step = nextRestoreStep(saved, page.state, tried)) {
      tried.add(step.key);
      try {
        const state = await api(sessionPath(step.path), { form: step.form });
        if (generation !== page.generation) return;
        showState(state);
      } catch (error) {
        // A setting this panel no longer takes (a grey image disables Unlock) is left.
        if (error instanceof ApiError && error.ended) throw error;
      }
    }
  } finally {
    page.restoring = false;
  }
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

// A button the keyboard works as the pointer does: Enter and Space click it.
function workable(element, item, onPress = () => {}) {
  element.tabIndex = 0;
  const press = () => {
    if (element.dataset.enabled !== 'false') click(item.id);
  };
  element.addEventListener('click', press);
  element.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    if (event.repeat) return;
    onPress(true);
    press();
  });
  element.addEventListener('keyup', () => onPress(false));
}

function makePicture(item) {
  const element = document.createElement('div');
  element.setAttribute('role', 'button');
  element.setAttribute('aria-pressed', String(Boolean(item.checked)));
  const face = document.createElement('span');
  face.className = 'face';
  face.setAttribute('aria-hidden', 'true');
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
  workable(element, item, (down) => showFace(element, item, down));
  return element;
}

function makeSlider(item) {
  const element = document.createElement('input');
  element.type = 'range';
  element.min = String(item.slider.low);
  element.max = String(item.slider.high);
  element.value = String(item.slider.position);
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
      if (item.rect[2] <= item.rect[0]) element.classList.add('no-width');
      return element;
    }
    case 'push-button': {
      const element = document.createElement('div');
      element.setAttribute('role', 'button');
      element.textContent = item.text;
      workable(element, item);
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
      workable(element, item);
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

// What a reader says for a control: its own caption, the caption before it
// in the panel, or the words of fx apply's option for it; its help as a
// description, and as the tooltip of a picture button.
function nameControl(element, item, caption) {
  const effect = page.effects.find((e) => e.name === page.effect);
  const option = (effect.controls || []).find((c) => c.id === item.id);
  let name = '';
  if (item.class === 'push-button') name = item.id === ID_HELP ? `Help about ${item.text}` : item.text;
  else if (item.class === 'radio-button') name = item.text;
  else if (item.class === 'slider') name = caption || (option && option.name) || '';
  else if (item.class === 'picture-button') name = (option && option.name) || caption || 'Picture button';
  else return;
  if (name) element.setAttribute('aria-label', name);
  const help = item.id === ID_HELP ? 'shows the help text' : option && option.help;
  if (help) element.setAttribute('aria-description', help);
  if (item.class === 'picture-button' || item.id === ID_HELP) element.title = help ? `${name}: ${help}` : name;
}

// The slider the pointer is dragging: redrawing must not take it away.
let dragged = null;
window.addEventListener('pointerdown', (event) => {
  dragged = event.target.closest && event.target.closest('#panel input.slider');
});
for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, () => { dragged = null; });

// Puts `nodes` in the panel in their order; `kept`, if among them, never
// leaves the document (a drag on it goes on).
function placeControls(panel, nodes, kept) {
  const at = kept ? nodes.indexOf(kept) : -1;
  if (at < 0) {
    panel.replaceChildren(...nodes);
    return;
  }
  for (const child of [...panel.children]) if (child !== kept) child.remove();
  kept.before(...nodes.slice(0, at));
  kept.after(...nodes.slice(at + 1));
}

function drawPanel(state) {
  const panel = $('#panel');
  const focused = document.activeElement && document.activeElement.closest && document.activeElement.closest('#panel .ctl');
  const focusedIndex = focused ? focused.dataset.index : null;
  const items = state.panel.items;
  const root = items[0];
  const hotSpots = new Map(state.cursors.map((c) => [c.file, c]));
  const nodes = [];
  const kept = dragged && dragged.isConnected ? dragged : null;
  panel.style.width = px(root.rect[2] - root.rect[0]);
  panel.style.height = px(root.rect[3] - root.rect[1]);
  panel.style.background = root.ctlColor.brush;
  panel.style.color = root.ctlColor.text;
  let caption = '';
  items.forEach((item, index) => {
    if (item.class === 'text' && item.id === NO_ID && item.text) caption = item.text;
    // Layout boxes have no window and show nothing.
    if (index === 0 || !item.window || !item.visible) return;
    // The slider being dragged stays as the pointer has it.
    if (kept && kept.dataset.index === String(index) && item.class === 'slider') {
      nodes.push(kept);
      return;
    }
    const element = makeControl(item);
    element.classList.add('ctl', item.class);
    Object.assign(element.dataset, { index: String(index), id: String(item.id), class: item.class });
    nameControl(element, item, caption);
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
    nodes.push(element);
  });
  placeControls(panel, nodes, kept);
  panel.hidden = false;
  $('#choose').hidden = true;
  $('#panel-line').hidden = false;
  // Redrawn, the control that had the focus keeps it.
  if (focusedIndex !== null) {
    const again = panel.querySelector(`.ctl[data-index="${focusedIndex}"]`);
    if (again) again.focus({ preventScroll: true });
  }
}

function imageText(image) {
  if (!image) return 'No image yet: upload one.';
  const alpha = image.alpha ? ' with alpha (shown over a checkerboard)' : '';
  return `${image.name}: ${image.width} × ${image.height}, ${image.kind}${alpha}`;
}

function showState(state) {
  const before = page.state && page.state.image;
  page.state = state;
  drawPanel(state);
  const effect = page.effects.find((e) => e.name === page.effect);
  $('#seed-line').hidden = !effect.usesSeed;
  $('#seed').value = String(state.seed);
  const image = state.image;
  $('#image-info').textContent = imageText(image);
  if (!image || !before || before.width !== image.width || before.height !== image.height) {
    const viewport = $('#viewport');
    viewport.scrollLeft = 0;
    viewport.scrollTop = 0;
  }
  if (!image) {
    page.result = null;
    $('#preview').hidden = true;
  }
  $('#download').disabled = !canDownload();
  // Each answer says what is wrong now: a notice of an earlier action goes.
  notice(state.notice || '');
  // The image the server started with holds several frames: one is chosen.
  if (state.noticeFrames) offerFrames(state.noticeFrames, null);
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
  const generation = page.generation;
  page.queued += 1;
  page.queue = page.queue
    .then(() => (generation === page.generation ? work(generation) : undefined))
    .catch((error) => {
      if (generation === page.generation) failed(error);
    })
    .finally(() => {
      // A queue of an older session counts no more.
      if (generation !== page.generation) return;
      page.queued -= 1;
      if (page.queued === 0 && page.runWanted) {
        page.runWanted = false;
        enqueue(startRun);
      }
    });
  return page.queue;
}

// An action's answer: the panel as it is now, kept, and a new run wanted.
function answered(state, generation) {
  if (generation !== page.generation) return;
  showState(state);
  keepSettings();
  wantRun();
}

function act(rest, form) {
  if (page.ended) return Promise.resolve();
  return enqueue(async (generation) => answered(await api(sessionPath(rest), { form }), generation));
}

function click(id) {
  return act('click', { id });
}

// A drag sends the latest position once the one before it is answered.
function slide(id, position) {
  const waiting = page.pendingSlider;
  page.pendingSlider = { id, position };
  if (waiting && waiting.id === id) return;
  enqueue(async (generation) => {
    const move = page.pendingSlider;
    page.pendingSlider = null;
    if (!move) return;
    answered(await api(sessionPath('slider'), { form: { id: move.id, position: move.position } }), generation);
  });
}

function wantRun() {
  if (page.state && page.state.image) {
    page.runWanted = true;
    // The picture shown is of older settings until the new run is done.
    showRedoing(Boolean(page.result));
  }
}

// ---- runs and downloads -----------------------------------------------------

function closeStream() {
  if (page.stream) page.stream.close();
  page.stream = null;
  page.job = null;
}

function canDownload() {
  return !page.ended && !page.job && Boolean(page.result) && Boolean(page.state && page.state.image);
}

function showRedoing(on) {
  $('#viewport').classList.toggle('redoing', on);
  $('#redoing').hidden = !on;
}

function showRunning(running) {
  $('#cancel').disabled = !running;
  $('#download').disabled = !canDownload();
  $('#progress').hidden = !running;
  $('#progress').value = 0;
}

async function startRun() {
  if (page.ended || !page.state || !page.state.image) return;
  const { job } = await api(sessionPath('render'));
  track({ id: job, kind: 'run' });
}

async function startDownload() {
  if (!canDownload()) return;
  const format = $('#format').value;
  try {
    const { job } = await api(sessionPath(`jobs/${page.result.job}/download`), { form: { format } });
    track({ id: job, kind: 'encode', format });
  } catch (error) {
    failed(error);
  }
}

function progressText(data, job) {
  if (data.stage === 'encoding') return `encoding the ${job.format.toUpperCase()}: ${data.done} %`;
  const percent = data.total > 0 ? Math.floor((data.done * 100) / data.total) : 0;
  // An effect counts the rows of all its passes: its share done says more.
  if (data.stage === 'applying') return `applying the effect: ${percent} %`;
  return `reading the image: ${percent} % (${data.done} of ${data.total} rows)`;
}

const startText = {
  run: () => 'applying the effect…',
  encode: (job) => `encoding the ${job.format.toUpperCase()}…`,
  read: () => 'reading the image…',
};

// Follows a job's events until it is over; answers how it ended ("done",
// "cancelled", "failed", "ended", or "gone" when a newer job took its place).
function track(job) {
  let settle;
  const over = new Promise((resolve) => { settle = resolve; });
  if (page.stream) page.stream.close();
  const stream = new EventSource(withToken(sessionPath(`jobs/${job.id}/events`)));
  page.stream = stream;
  page.job = job;
  const progress = $('#progress');
  const current = () => page.stream === stream;
  showRunning(true);
  status(startText[job.kind](job));
  if (job.kind === 'run') showRedoing(Boolean(page.result));
  const finish = (how = 'gone') => {
    stream.close();
    settle(current() ? how : 'gone');
    if (!current()) return false;
    page.stream = null;
    page.job = null;
    showRunning(false);
    if (job.kind === 'run') showRedoing(page.runWanted);
    // What was panned to while the job went on.
    if (how !== 'done' && !page.runWanted) refreshViewSoon();
    return true;
  };
  stream.addEventListener('progress', (event) => {
    if (!current()) return;
    const data = JSON.parse(event.data);
    progress.value = data.stage === 'encoding' ? data.done / 100 : data.total > 0 ? data.done / data.total : 0;
    status(progressText(data, job));
  });
  stream.addEventListener('done', (event) => {
    if (!finish('done')) return;
    const data = JSON.parse(event.data);
    if (job.kind === 'run') {
      const resized = !page.result || page.result.width !== data.width || page.result.height !== data.height;
      page.result = { job: job.id, width: data.width, height: data.height };
      document.body.dataset.result = String(job.id);
      status(`done: the preview is the result of the whole ${data.width} × ${data.height} image`);
      $('#download').disabled = !canDownload();
      refreshView(resized);
    } else if (job.kind === 'encode') {
      const link = document.createElement('a');
      link.href = withToken(sessionPath(`jobs/${job.id}/image`));
      link.download = data.name;
      link.hidden = true;
      document.body.append(link);
      link.click();
      link.remove();
      status(`downloaded ${data.name}`);
      refreshViewSoon();
    }
  });
  stream.addEventListener('cancelled', () => {
    if (!finish('cancelled') || page.runWanted) return;
    const still = { run: page.result ? ': the preview shows the settings of the run before' : '',
      read: ': the image before stays', encode: '' };
    status(`cancelled${still[job.kind]}`);
  });
  stream.addEventListener('failed', (event) => {
    if (!finish('failed')) return;
    status('failed');
    const data = JSON.parse(event.data);
    notice(data.message);
    if (data.frames > 0) offerFrames(data.frames, page.framesOf);
  });
  stream.addEventListener('ended', (event) => {
    finish('ended');
    endSession(JSON.parse(event.data).message);
  });
  stream.addEventListener('gone', () => finish());
  stream.onerror = () => finish();
  return over;
}

async function cancelJob() {
  const job = page.job;
  if (job) await api(sessionPath(`jobs/${job.id}/cancel`)).catch(failed);
}

// ---- the preview: views of the result ---------------------------------------

function zoomStep() {
  const chosen = $('#zoom').value;
  if (chosen !== 'fit' || !page.result) return Math.max(1, Number(chosen) || 1);
  const viewport = $('#viewport');
  const across = page.result.width / Math.max(1, viewport.clientWidth);
  const down = page.result.height / Math.max(1, viewport.clientHeight);
  return Math.max(1, Math.ceil(Math.max(across, down)));
}

function layoutCanvas(step) {
  const canvas = $('#canvas');
  canvas.style.width = `${Math.ceil(page.result.width / step)}px`;
  canvas.style.height = `${Math.ceil(page.result.height / step)}px`;
}

// Fetches the area the viewport shows, at the zoom chosen, and shows it
// where it lies; while a job is going on the last picture stays.
async function refreshView(resized = false) {
  const result = page.result;
  if (!result || page.job || page.ended) return;
  const viewport = $('#viewport');
  const step = zoomStep();
  layoutCanvas(step);
  if (resized) {
    viewport.scrollLeft = 0;
    viewport.scrollTop = 0;
  }
  const x = Math.min(result.width - 1, Math.floor(viewport.scrollLeft) * step);
  const y = Math.min(result.height - 1, Math.floor(viewport.scrollTop) * step);
  const width = Math.min(result.width - x, (viewport.clientWidth + 1) * step);
  const height = Math.min(result.height - y, (viewport.clientHeight + 1) * step);
  const seq = ++page.viewSeq;
  const response = await fetch(
    sessionPath(`jobs/${result.job}/view?x=${x}&y=${y}&width=${width}&height=${height}&step=${step}`),
    { headers: { 'X-FX-Token': token } });
  // Refused when a newer job came first: its own view follows.
  if (!response.ok || seq !== page.viewSeq) return;
  const url = URL.createObjectURL(await response.blob());
  const next = new Image();
  next.src = url;
  try {
    await next.decode();
  } catch (e) {
    URL.revokeObjectURL(url);
    return;
  }
  if (seq !== page.viewSeq) {
    URL.revokeObjectURL(url);
    return;
  }
  const image = $('#preview');
  image.src = url;
  if (page.viewUrl) URL.revokeObjectURL(page.viewUrl);
  page.viewUrl = url;
  image.style.left = `${x / step}px`;
  image.style.top = `${y / step}px`;
  Object.assign(image.dataset, {
    job: String(result.job), x: String(x), y: String(y), width: String(width), height: String(height),
    step: String(step),
  });
  image.alt = `The result, pixels ${x} to ${x + width - 1} across and ${y} to ${y + height - 1} down`;
  image.hidden = false;
  const zoom = step === 1 ? '100 %' : `${Math.round(10000 / step) / 100} %`;
  $('#preview-caption').textContent = `The result of the run over the whole ${result.width} × ${result.height} image `
    + `at ${zoom}: pixels ${x}–${x + width - 1} across, ${y}–${y + height - 1} down.`;
}

let viewTimer = null;
function refreshViewSoon() {
  clearTimeout(viewTimer);
  viewTimer = setTimeout(() => refreshView(), 60);
}

function changeZoom() {
  const viewport = $('#viewport');
  const image = $('#preview');
  const before = Number(image.dataset.step) || 1;
  // The middle of what is shown stays in the middle.
  const middleX = (viewport.scrollLeft + viewport.clientWidth / 2) * before;
  const middleY = (viewport.scrollTop + viewport.clientHeight / 2) * before;
  if (!page.result) return;
  const step = zoomStep();
  layoutCanvas(step);
  viewport.scrollLeft = middleX / step - viewport.clientWidth / 2;
  viewport.scrollTop = middleY / step - viewport.clientHeight / 2;
  refreshView();
}

// Dragging the picture pans it, as the scroll bars do.
function panWithPointer() {
  const viewport = $('#viewport');
  let last = null;
  viewport.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    last = { x: event.clientX, y: event.clientY };
    viewport.setPointerCapture(event.pointerId);
    viewport.classList.add('panning');
    event.preventDefault();
  });
  viewport.addEventListener('pointermove', (event) => {
    if (!last) return;
    viewport.scrollLeft -= event.clientX - last.x;
    viewport.scrollTop -= event.clientY - last.y;
    last = { x: event.clientX, y: event.clientY };
  });
  const stop = () => {
    last = null;
    viewport.classList.remove('panning');
  };
  viewport.addEventListener('pointerup', stop);
  viewport.addEventListener('pointercancel', stop);
}

// ---- sessions -------------------------------------------------------------

function endThisSession(keepalive = false) {
  if (!page.session || page.ended) return;
  api(sessionPath('end'), { keepalive }).catch(() => {});
}

// An image of several frames is read as the one chosen: `file` is the
// upload that holds them, or null for the image the server started with.
function offerFrames(count, file) {
  const choices = Array.from({ length: count }, (_, n) => new Option(`frame ${n}`, String(n)));
  $('#frame').replaceChildren(...choices);
  page.framesOf = file;
  $('#frame-line').hidden = count === 0;
}

// The upload is read by the session as a job of its own, which Cancel stops;
// the queue waits for it, so that the actions after it are the new image's.
async function sendUpload(file, generation, frame = null) {
  const chosen = frame === null ? '' : `&frame=${frame}`;
  const { job } = await api(sessionPath(`image?name=${encodeURIComponent(file ? file.name : '')}${chosen}`),
    { body: file || '', contentType: 'application/octet-stream' });
  if (generation !== page.generation) return;
  page.framesOf = file;
  const outcome = await track({ id: job, kind: 'read' });
  if (outcome !== 'done' || generation !== page.generation) return;
  const state = await api(sessionPath('state'), { method: 'GET' });
  if (generation !== page.generation) return;
  offerFrames(0, null);
  page.upload = file;
  page.uploadFrame = frame;
  page.result = null;
  $('#preview').hidden = true;
  status('');
  answered(state, generation);
}

// The server ends the session of a page it has not heard from for a while
// (90 s): the page says it is there well within that, also from a tab in
// the background, whose timers may fire only once a minute.
const HEARTBEAT_MS = 15000;

function heartbeat() {
  if (page.session && !page.ended) api(sessionPath('alive')).catch(failed);
}

async function openEffect(name, { fresh = false } = {}) {
  closeStream();
  endThisSession();
  page.generation += 1;
  const generation = page.generation;
  delete document.body.dataset.restored;
  page.session = null;
  page.state = null;
  page.ended = false;
  page.effect = name;
  page.result = null;
  page.runWanted = false;
  page.queue = Promise.resolve();
  page.queued = 0;
  for (const button of document.querySelectorAll('#effects button'))
    button.setAttribute('aria-pressed', String(button.dataset.effect === name));
  $('#panel').classList.remove('ended');
  for (const id of ['#seed-use', '#seed-reroll', '#upload', '#reset']) $(id).disabled = false;
  $('#preview').hidden = true;
  $('#preview-caption').textContent = '';
  showRedoing(false);
  showRunning(false);
  status('');
  try {
    const answer = await api('/api/sessions', { form: { effect: name } });
    if (generation !== page.generation) return;
    page.session = answer.session;
    document.body.dataset.session = answer.session;
    $('#preview-area').hidden = false;
    showState(answer.state);
  } catch (error) {
    failed(error);
    return;
  }
  // The image uploaded before, and this effect's last settings.
  if (page.upload) {
    const file = page.upload;
    const frame = page.uploadFrame ?? null;
    enqueue((g) => sendUpload(file, g, frame));
  }
  const saved = fresh ? null : storedSettings(name);
  enqueue(async (g) => {
    if (saved) await restoreSettings(saved, g);
    if (g !== page.generation) return;
    keepSettings();
    document.body.dataset.restored = name;
    wantRun();
  });
}

async function upload(file) {
  if (file.size > page.maxUploadBytes) {
    notice(`${file.name} is larger than the ${Math.round(page.maxUploadBytes / 1048576)} MiB this server takes.`);
    return;
  }
  await enqueue((generation) => sendUpload(file, generation));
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
  $('#download').addEventListener('click', startDownload);
  $('#cancel').addEventListener('click', cancelJob);
  $('#reset').addEventListener('click', () => {
    if (!page.effect) return;
    forgetSettings(page.effect);
    openEffect(page.effect, { fresh: true });
  });
  $('#seed-use').addEventListener('click', () => act('seed', { seed: $('#seed').value }));
  $('#seed-reroll').addEventListener('click', () => act('seed', { reroll: '1' }));
  $('#frame-use').addEventListener('click', () => {
    const file = page.framesOf;
    enqueue((g) => sendUpload(file, g, Number($('#frame').value)));
  });
  $('#upload').addEventListener('change', (event) => {
    if (event.target.files.length > 0) upload(event.target.files[0]);
  });
  $('#zoom').addEventListener('change', changeZoom);
  $('#viewport').addEventListener('scroll', refreshViewSoon);
  new ResizeObserver(refreshViewSoon).observe($('#viewport'));
  panWithPointer();
  window.addEventListener('pagehide', () => endThisSession(true));
  // "#effect=wind" opens that effect, on load and when the address changes.
  const openWanted = () => {
    const wanted = new URLSearchParams(location.hash.slice(1)).get('effect');
    if (wanted && wanted !== page.effect && page.effects.some((e) => e.name === wanted)) openEffect(wanted);
  };
  window.addEventListener('hashchange', openWanted);
  openWanted();
  setInterval(heartbeat, HEARTBEAT_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') heartbeat();
  });
}

start().catch(failed);
