// The page of `tbacq view`: picks and opens a camera, shows its live image,
// statistics and histogram, builds the parameter panel from the module's
// catalogue and keeps the HDevelop and tbacq lines of the session.
// Everything goes through tbacq's JSON API on the same origin.
'use strict';

const token = document.querySelector('meta[name="tbacq-token"]').content;

const $ = (id) => document.getElementById(id);

const view = {
  open: false,
  state: null,        // the answer of /api/open or /api/state
  frame: 0,           // number of the frame shown
  frameBlob: null,    // its PNG, for the snapshot
  channels: 1,        // of the frame shown
  session: 0,         // counts opens, so that a request of an earlier session changes nothing
  fit: true,
  catalogue: [],
  openOptions: {},    // key -> the entry of /api/open_options
};

// --- API ------------------------------------------------------------------

class ApiError extends Error {
  constructor(status, body) {
    super(body && body.error ? body.error : 'HTTP ' + status);
    this.status = status;
    this.code = body && body.code !== undefined ? body.code : null;
    this.meaning = body && body.meaning ? body.meaning : '';
  }

  // "5326 (value not supported)", or the server's text when the module gave no code.
  describe() {
    if (this.code !== null) return this.code + (this.meaning ? ' (' + this.meaning + ')' : '');
    return this.message + (this.meaning ? ' (' + this.meaning + ')' : '');
  }
}

async function api(method, path, body) {
  const init = {method, headers: {}, cache: 'no-store'};
  if (method !== 'GET') init.headers['X-Tbacq-Token'] = token;
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  if (!response.ok) throw new ApiError(response.status, await readJson(response));
  return response;
}

async function readJson(response) {
  try {
    return await response.json();
  } catch (e) {
    return null;
  }
}

async function apiJson(method, path, body) {
  return (await api(method, path, body)).json();
}

function showMessage(text, isError) {
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('error', !!isError);
}

function reportError(what, error) {
  showMessage(what + ': ' + (error instanceof ApiError ? error.describe() : error.message), true);
}

// --- cameras, open and close ----------------------------------------------

async function loadCameras() {
  try {
    const answer = await apiJson('GET', '/api/cameras');
    const select = $('camera-select');
    const previous = select.value;
    select.replaceChildren();
    select.append(new Option('default (first camera)', 'default'));
    for (const name of answer.cameras) select.append(new Option(name, name));
    if ([...select.options].some((o) => o.value === previous)) select.value = previous;
  } catch (error) {
    reportError('camera list', error);
  }
}

// The open controls offer what the module's information queries list for
// their key, with the module's default chosen.
async function loadOpenOptions() {
  try {
    const answer = await apiJson('GET', '/api/open_options');
    for (const option of answer.options) view.openOptions[option.key] = option;
  } catch (error) {
    reportError('open options', error);
    return;
  }
  for (const select of openSelects()) {
    const option = view.openOptions[select.dataset.openKey];
    select.replaceChildren();
    for (const value of (option && option.values) || []) select.append(new Option(String(value), String(value)));
    if (option && option.default !== null) selectValue(select, String(option.default));
  }
}

function openSelects() {
  return [...document.querySelectorAll('select[data-open-key]')];
}

// Chooses the entry whose value is `text`, ignoring case as the module does.
function selectValue(select, text) {
  const found = [...select.options].find((o) => o.value.toLowerCase() === text.toLowerCase());
  if (found) select.value = found.value;
}

// A control's text as the JSON value its key takes.
function openValue(key, text) {
  const kind = view.openOptions[key] ? view.openOptions[key].kind : 'text';
  if (kind === 'integer' || kind === 'real') return Number(text);
  if (kind === 'boolean') return text === 'true';
  return text;
}

async function openCamera() {
  $('open-button').disabled = true;
  showMessage('opening…');
  try {
    const request = {device: $('camera-select').value || 'default'};
    for (const select of openSelects()) {
      if (select.value !== '') request[select.dataset.openKey] = openValue(select.dataset.openKey, select.value);
    }
    const state = await apiJson('POST', '/api/open', request);
    showMessage('');
    await onOpened(state);
  } catch (error) {
    reportError('open', error);
    setOpenControls(false);
  }
}

async function closeCamera() {
  $('close-button').disabled = true;
  try {
    await apiJson('POST', '/api/close');
    showMessage('');
  } catch (error) {
    reportError('close', error);
  }
  onClosed();
}

function setOpenControls(open) {
  $('open-button').disabled = open;
  $('close-button').disabled = !open;
  $('snapshot-button').disabled = !open;
  $('params-refresh').disabled = !open;
  for (const id of ['camera-select', 'cameras-refresh']) $(id).disabled = open;
  for (const select of openSelects()) select.disabled = open;
}

async function onOpened(state) {
  view.open = true;
  view.state = state;
  view.frame = 0;
  view.frameBlob = null;
  const session = ++view.session;
  setOpenControls(true);
  if (state.device) {
    const select = $('camera-select');
    if (![...select.options].some((o) => o.value === state.device)) select.append(new Option(state.device, state.device));
    select.value = state.device;
  }
  for (const select of openSelects()) {
    // The state names an open parameter by its key or by its short form.
    const option = view.openOptions[select.dataset.openKey];
    const names = [select.dataset.openKey].concat(option ? option.aliases : []);
    const name = names.find((n) => state[n] !== undefined && state[n] !== null);
    if (name) selectValue(select, String(state[name]));
  }
  $('camera-state').textContent =
      (state.device || 'camera') + ' · ' + state.width + ' × ' + state.height + ' · ' + state.color_space + ' · ' +
      state.bits + ' bit';
  $('viewport-empty').hidden = true;
  frameLoop(session);
  await loadCatalogue();
  await loadCode();
}

function onClosed() {
  view.open = false;
  view.state = null;
  setOpenControls(false);
  $('camera-state').textContent = 'no camera open';
  $('pixel-value').textContent = '';
  $('param-list').replaceChildren(dimText('The parameters appear when a camera is open.'));
  // The code view keeps the closed session's lines, ready to copy.
}

function dimText(text) {
  const p = document.createElement('p');
  p.className = 'dim';
  p.textContent = text;
  return p;
}

// --- frames -----------------------------------------------------------------

// One request in flight: the server holds it until a frame newer than the
// last one received exists (or answers 504 after its wait), so the page always
// gets the newest frame and never queues old ones. While one frame is decoded
// and drawn, the request for the next one already waits. The loop ends with
// its session.
async function frameLoop(session) {
  const current = () => view.open && view.session === session;
  let received = 0;
  let drawing = Promise.resolve();
  while (current()) {
    let response;
    try {
      response = await fetch('/api/frame?after=' + received, {cache: 'no-store'});
    } catch (error) {
      if (current()) showMessage('frame: ' + error.message, true);
      await sleep(1000);
      continue;
    }
    if (!current()) break;
    if (response.status === 504) continue;  // no new frame within the server's wait
    if (response.status === 409) {          // closed, here or by another client
      onClosed();
      break;
    }
    if (!response.ok) {
      reportError('frame', new ApiError(response.status, await readJson(response)));
      await sleep(500);
      continue;
    }
    received = Number(response.headers.get('X-Frame-Number'));
    const blob = await response.blob();
    await drawing;
    if (!current()) break;
    drawing = showFrame(blob, received, response.headers);
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function showFrame(blob, number, headers) {
  let bitmap;
  try {
    // The values as the camera delivered them: no colour management.
    bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
  } catch (error) {
    showMessage('frame ' + number + ': cannot decode the PNG', true);
    return;
  }
  const canvas = $('view-canvas');
  if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    layoutCanvas();
  }
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  view.frame = number;
  view.frameBlob = blob;
  view.channels = Number(headers.get('X-Frame-Channels')) || 1;
  $('frame-info').textContent = 'frame ' + number + ' · ' + canvas.width + ' × ' + canvas.height + ' · ' +
      (view.channels === 3 ? 'RGB' : 'gray') + ' ' + (headers.get('X-Frame-Bits') || '') + ' bit';
  scheduleHistogram();
}

// The histogram is worked out from the frame shown at the time, a few times a
// second: reading back a whole frame costs as much as drawing it, and a curve
// that changes with every frame cannot be read anyway.
const histogramPeriodMs = 250;
let histogramTimer = null;
let histogramAt = 0;

function scheduleHistogram() {
  if (histogramTimer !== null) return;
  const wait = Math.max(0, histogramAt + histogramPeriodMs - performance.now());
  histogramTimer = setTimeout(() => {
    histogramTimer = null;
    histogramAt = performance.now();
    const canvas = $('view-canvas');
    if (!canvas.width || !canvas.height) return;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    drawHistogram(context.getImageData(0, 0, canvas.width, canvas.height).data, view.channels);
  }, wait);
}

// --- zoom and pixel under the cursor --------------------------------------

function layoutCanvas() {
  const canvas = $('view-canvas');
  const viewport = $('viewport');
  viewport.classList.toggle('fit', view.fit);
  $('zoom-button').textContent = view.fit ? '1:1' : 'Fit';
  if (!canvas.width || !canvas.height) return;
  if (view.fit) {
    const scale = Math.min(viewport.clientWidth / canvas.width, viewport.clientHeight / canvas.height);
    canvas.style.width = Math.floor(canvas.width * scale) + 'px';
    canvas.style.height = Math.floor(canvas.height * scale) + 'px';
  } else {
    canvas.style.width = canvas.width + 'px';
    canvas.style.height = canvas.height + 'px';
  }
}

const pixelProbe = {busy: false, pending: null};

// Asks for the exact value under the cursor; while one request runs, only
// the newest position waits for the next one.
function probePixel(x, y) {
  pixelProbe.pending = {x, y};
  if (pixelProbe.busy) return;
  pixelProbe.busy = true;
  (async () => {
    while (pixelProbe.pending) {
      const {x, y} = pixelProbe.pending;
      pixelProbe.pending = null;
      try {
        const answer = await apiJson('GET', '/api/pixel?x=' + x + '&y=' + y);
        const v = answer.value;
        $('pixel-value').textContent = 'x ' + answer.x + ', y ' + answer.y + ': ' +
            (v.length === 3 ? 'R ' + v[0] + ', G ' + v[1] + ', B ' + v[2] : 'gray ' + v[0]);
      } catch (error) {
        $('pixel-value').textContent = 'x ' + x + ', y ' + y + ': ' +
            (error instanceof ApiError ? error.describe() : error.message);
      }
      await sleep(50);
    }
    pixelProbe.busy = false;
  })();
}

function onCanvasMove(event) {
  if (!view.open) return;
  const canvas = $('view-canvas');
  const box = canvas.getBoundingClientRect();
  if (!box.width || !box.height) return;
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  probePixel(x, y);
}

// --- histogram ------------------------------------------------------------

const histogramColours = ['rgba(235, 80, 70, 0.55)', 'rgba(80, 200, 110, 0.55)', 'rgba(80, 130, 240, 0.55)'];

// One filled curve per channel over the 256 values, on a square-root scale so
// that a few large bins (a white bar, a saturated area) do not flatten the rest.
function drawHistogram(rgba, channels) {
  const bins = [];
  for (let c = 0; c < channels; ++c) bins.push(new Uint32Array(256));
  if (channels === 3) {
    const [r, g, b] = bins;
    for (let i = 0; i < rgba.length; i += 4) {
      ++r[rgba[i]];
      ++g[rgba[i + 1]];
      ++b[rgba[i + 2]];
    }
  } else {
    const [gray] = bins;
    for (let i = 0; i < rgba.length; i += 4) ++gray[rgba[i]];
  }
  const canvas = $('histogram');
  const context = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height;
  context.clearRect(0, 0, w, h);
  let top = 1;
  for (const channel of bins) for (const n of channel) top = Math.max(top, n);
  const scale = (h - 4) / Math.sqrt(top);
  bins.forEach((channel, c) => {
    context.fillStyle = channels === 3 ? histogramColours[c] : 'rgba(220, 220, 220, 0.8)';
    context.beginPath();
    context.moveTo(0, h);
    for (let v = 0; v < 256; ++v) {
      const y = h - Math.sqrt(channel[v]) * scale;
      context.lineTo(v * w / 256, y);
      context.lineTo((v + 1) * w / 256, y);
    }
    context.lineTo(w, h);
    context.closePath();
    context.fill();
  });
}

// --- statistics -----------------------------------------------------------

async function pollStats() {
  try {
    const s = await apiJson('GET', '/api/stats');
    const fixed = (n, digits, unit) => (typeof n === 'number' ? n.toFixed(digits) + unit : '–');
    $('frame-count').textContent = String(s.frames);
    $('stat-fps').textContent = fixed(s.fps, 1, '');
    $('stat-mean').textContent = fixed(s.mean_grab_ms, 2, ' ms');
    $('stat-worst').textContent = fixed(s.worst_grab_ms, 2, ' ms');
    $('stat-timeouts').textContent = String(s.timeouts);
    $('stat-dropped').textContent = String(s.dropped);
    $('stat-shown').textContent = String(s.shown);
    if (!s.open && view.open) onClosed();
  } catch (error) {
    // The next poll tries again; a stopped tbacq shows in the frame loop.
  }
  setTimeout(pollStats, 500);
}

// --- parameter panel ------------------------------------------------------

async function loadCatalogue() {
  const list = $('param-list');
  try {
    const answer = await apiJson('GET', '/api/catalogue');
    view.catalogue = answer.parameters;
  } catch (error) {
    list.replaceChildren(dimText('No catalogue: ' + (error instanceof ApiError ? error.describe() : error.message)));
    return;
  }
  list.replaceChildren(...view.catalogue.map(buildParameter));
  await readAllParameters();
}

// A parameter may answer several values at once: shown as a list.
function formatValue(value) {
  if (value === null || value === undefined) return '';
  if (Array.isArray(value)) return value.map(String).join(', ');
  return String(value);
}

// One row: the name (with the description as a tooltip and below it), the
// control that fits the catalogue entry, the value read back and the place
// for the module's refusal.
function buildParameter(p) {
  const row = document.createElement('div');
  row.className = 'param access-' + p.access;
  row.dataset.name = p.name;

  const name = document.createElement('label');
  name.className = 'param-name';
  name.textContent = p.name;
  name.title = p.description || '';
  name.htmlFor = 'param-' + p.name;
  row.append(name);

  const controls = document.createElement('div');
  controls.className = 'param-controls';
  row.append(controls);

  if (p.access === 'ro') {
    const value = document.createElement('output');
    value.id = 'param-' + p.name;
    value.className = 'param-readonly';
    controls.append(value);
  } else if (p.access === 'wo') {
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'param-' + p.name;
    button.textContent = p.name.replace(/_/g, ' ');
    const value = p.values && p.values.length ? p.values[0] : p.range ? p.range.default : 1;
    button.addEventListener('click', () => setParameter(p, value));
    controls.append(button);
  } else if (p.values && p.values.length) {
    const select = document.createElement('select');
    select.id = 'param-' + p.name;
    for (const v of p.values) select.append(new Option(String(v), String(v)));
    select.addEventListener('change', () => setParameter(p, typed(p, select.value)));
    controls.append(select);
  } else if (p.range) {
    const slider = document.createElement('input');
    slider.type = 'range';
    slider.id = 'param-' + p.name + '-slider';
    const number = document.createElement('input');
    number.type = 'number';
    number.id = 'param-' + p.name;
    for (const input of [slider, number]) {
      input.min = p.range.min;
      input.max = p.range.max;
      input.step = p.range.step > 0 ? p.range.step : 'any';
    }
    number.step = 'any';  // the camera aligns the value; the read-back shows what it made of it
    slider.addEventListener('input', () => { number.value = slider.value; });
    slider.addEventListener('change', () => setParameter(p, Number(slider.value)));
    number.addEventListener('change', () => {
      if (number.value === '') return;
      setParameter(p, Number(number.value));
    });
    controls.append(slider, number);
  } else {
    const text = document.createElement('input');
    text.type = 'text';
    text.id = 'param-' + p.name;
    text.addEventListener('change', () => setParameter(p, typed(p, text.value)));
    controls.append(text);
  }

  if (p.access === 'rw') {
    const readBack = document.createElement('span');
    readBack.className = 'param-value';
    readBack.id = 'param-' + p.name + '-value';
    readBack.title = 'Value read back from the camera';
    controls.append(readBack);
  }

  const error = document.createElement('div');
  error.className = 'param-error';
  error.id = 'param-' + p.name + '-error';
  error.setAttribute('role', 'alert');
  row.append(error);

  if (p.description) {
    const description = document.createElement('div');
    description.className = 'param-description';
    description.textContent = p.description;
    row.append(description);
  }
  return row;
}

// Numbers for numeric parameters where the text is one; anything else goes as
// written, and the module says whether it takes it.
function typed(p, text) {
  if (p.type === 'number' && text.trim() !== '' && Number.isFinite(Number(text))) return Number(text);
  return text;
}

function showParameterValue(p, value) {
  const control = $('param-' + p.name);
  if (!control) return;
  const text = formatValue(value);
  if (p.access === 'ro') {
    control.textContent = text;
    return;
  }
  const readBack = $('param-' + p.name + '-value');
  if (readBack) readBack.textContent = text;
  if (control.tagName === 'SELECT') {
    if (![...control.options].some((o) => o.value === text)) control.append(new Option(text, text));
    control.value = text;
  } else if (control.tagName === 'INPUT') {
    control.value = text;
    const slider = $('param-' + p.name + '-slider');
    if (slider) slider.value = text;
  }
}

function showParameterError(p, error) {
  const place = $('param-' + p.name + '-error');
  if (!place) return;
  place.textContent = error ? (error instanceof ApiError ? error.describe() : error.message) : '';
  place.title = error && error instanceof ApiError ? error.message : '';
  place.closest('.param').classList.toggle('refused', !!error);
}

async function readParameter(p) {
  try {
    const answer = await apiJson('GET', '/api/param/' + encodeURIComponent(p.name));
    showParameterValue(p, answer.value);
  } catch (error) {
    const place = $('param-' + p.name + '-value') || $('param-' + p.name);
    if (place && p.access !== 'wo') place.textContent = error instanceof ApiError ? error.describe() : error.message;
  }
}

async function readAllParameters() {
  for (const p of view.catalogue) {
    if (p.access === 'wo') continue;
    if (!view.open) return;
    await readParameter(p);
  }
}

async function setParameter(p, value) {
  const control = $('param-' + p.name);
  if (control) control.disabled = true;
  try {
    const answer = await apiJson('PUT', '/api/param/' + encodeURIComponent(p.name), {value});
    showParameterError(p, null);
    if (p.access !== 'wo') showParameterValue(p, answer.value);
    await loadCode();
  } catch (error) {
    showParameterError(p, error);
    // Show again what the camera holds, not what was refused.
    if (p.access !== 'wo') await readParameter(p);
  } finally {
    if (control) control.disabled = false;
  }
}

// --- code view ------------------------------------------------------------

async function loadCode() {
  try {
    const code = await apiJson('GET', '/api/code');
    $('code-hdevelop').textContent = code.hdevelop;
    $('code-tbacq').textContent = code.tbacq;
  } catch (error) {
    $('code-hdevelop').textContent = '';
    $('code-tbacq').textContent = '';
  }
}

async function copyCode(button) {
  const text = $(button.dataset.source).textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    // Without clipboard access (an insecure origin, a denied permission) the
    // old way still works: select the text and copy the selection.
    const range = document.createRange();
    range.selectNodeContents($(button.dataset.source));
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    document.execCommand('copy');
  }
  const label = button.textContent;
  button.textContent = 'Copied';
  setTimeout(() => { button.textContent = label; }, 1200);
}

// --- snapshot -------------------------------------------------------------

function snapshot() {
  if (!view.frameBlob) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(view.frameBlob);
  link.download = 'tbacq-frame-' + String(view.frame).padStart(6, '0') + '.png';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// --- start ----------------------------------------------------------------

async function start() {
  $('open-button').addEventListener('click', openCamera);
  $('close-button').addEventListener('click', closeCamera);
  $('cameras-refresh').addEventListener('click', loadCameras);
  $('params-refresh').addEventListener('click', readAllParameters);
  $('snapshot-button').addEventListener('click', snapshot);
  $('zoom-button').addEventListener('click', () => {
    view.fit = !view.fit;
    layoutCanvas();
  });
  $('view-canvas').addEventListener('mousemove', onCanvasMove);
  for (const id of ['copy-hdevelop', 'copy-tbacq']) $(id).addEventListener('click', (e) => copyCode(e.currentTarget));
  window.addEventListener('resize', layoutCanvas);

  await loadCameras();
  await loadOpenOptions();
  try {
    const state = await apiJson('GET', '/api/state');
    if (state.open) await onOpened(state);
  } catch (error) {
    reportError('state', error);
  }
  pollStats();
}

start();
