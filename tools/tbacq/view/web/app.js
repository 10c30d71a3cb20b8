// The page of `tbacq view`: picks and opens cameras, several at once, and
// shows each one's live image, statistics and histogram in a tile of its own,
// builds each one's parameter panel from the module's catalogue, keeps each
// one's session as HDevelop, tbacq script, Python and C# code, and records
// frames into a folder that replays as a simulated camera. Everything goes
// through tbacq's JSON API on the same origin; a camera's routes are
// /api/camera/ID/...
//
// The live image is what the tile shows: the server reduces the frame to the
// size it is displayed at (or, at 1:1, sends the part in sight at full
// resolution) as raw 8-bit samples. Pixel values and snapshots come from the
// camera's full frame.
'use strict';

const token = document.querySelector('meta[name="tbacq-token"]').content;

const $ = (id) => document.getElementById(id);

const page = {
  cameras: new Map(),  // id -> CameraView
  selected: null,      // the id whose parameters and code the side shows
  openOptions: {},     // key -> the entry of /api/open_options
  most: 8,             // cameras open at once, as the server says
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

function describe(error) {
  return error instanceof ApiError ? error.describe() : error.message;
}

function showMessage(text, isError) {
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('error', !!isError);
}

function reportError(what, error) {
  showMessage(what + ': ' + describe(error), true);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function dimText(text) {
  const p = document.createElement('p');
  p.className = 'dim';
  p.textContent = text;
  return p;
}

// --- cameras and open -----------------------------------------------------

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
    for (const option of answer.options) page.openOptions[option.key] = option;
  } catch (error) {
    reportError('open options', error);
    return;
  }
  for (const select of openSelects()) {
    const option = page.openOptions[select.dataset.openKey];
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
  const kind = page.openOptions[key] ? page.openOptions[key].kind : 'text';
  if (kind === 'integer' || kind === 'real') return Number(text);
  if (kind === 'boolean') return text === 'true';
  return text;
}

// Opens the chosen camera into the lowest free ID; an ID another client took
// meanwhile is passed over.
async function openCamera() {
  $('open-button').disabled = true;
  showMessage('opening…');
  try {
    const request = {device: $('camera-select').value || 'default'};
    for (const select of openSelects()) {
      if (select.value !== '') request[select.dataset.openKey] = openValue(select.dataset.openKey, select.value);
    }
    let state = null;
    for (let id = 0; id < page.most && !state; ++id) {
      if (page.cameras.has(id)) continue;
      try {
        state = await apiJson('POST', '/api/camera/' + id + '/open', request);
      } catch (error) {
        if (!(error instanceof ApiError && error.status === 409)) throw error;
      }
    }
    if (!state) throw new Error('at most ' + page.most + ' cameras are open at once; close one first');
    showMessage('');
    addCamera(state, true);
  } catch (error) {
    reportError('open', error);
  } finally {
    $('open-button').disabled = false;
  }
}

function addCamera(state, select) {
  if (page.cameras.has(state.id)) return page.cameras.get(state.id);
  const camera = new CameraView(state);
  page.cameras.set(state.id, camera);
  layoutTiles();
  if (select || page.selected === null) selectCamera(state.id);
  else camera.showSelected(false);
  camera.start();
  return camera;
}

function removeCamera(id) {
  const camera = page.cameras.get(id);
  if (!camera) return;
  camera.stop();
  page.cameras.delete(id);
  if (page.selected === id) {
    page.selected = null;
    const next = page.cameras.keys().next();
    if (!next.done) selectCamera(next.value);
  }
  layoutTiles();
}

// The tiles share the image area: one fills it, two stand side by side, up to
// four in two rows, more in four columns.
function layoutTiles() {
  const tiles = $('tiles');
  const count = page.cameras.size;
  tiles.className = 'count-' + (count <= 2 ? count : count <= 4 ? 4 : 8);
  $('viewport-empty').hidden = count > 0;
  $('side-empty').hidden = count > 0;
  $('camera-state').textContent =
      count === 0 ? 'no camera open' : count === 1 ? '1 camera open' : count + ' cameras open';
  for (const camera of page.cameras.values()) camera.layout();
}

function selectCamera(id) {
  page.selected = id;
  for (const camera of page.cameras.values()) camera.showSelected(camera.id === id);
}

// --- one camera -------------------------------------------------------------

// Copies a template; every element with data-id gets the id PREFIX + data-id.
function instantiate(templateId, prefix) {
  const root = $(templateId).content.firstElementChild.cloneNode(true);
  for (const element of root.querySelectorAll('[data-id]')) element.id = prefix + element.dataset.id;
  return root;
}

// The histogram is worked out from the image shown at the time, a few times a
// second: a curve that changes with every frame cannot be read anyway.
const histogramPeriodMs = 250;
const statsPeriodMs = 500;
const recordPollMs = 500;
// A call that meets a long grab of the camera waits for it to end (a
// triggered camera grabs until its trigger or its grab timeout): the row
// says so while it waits.
const waitingNoteMs = 500;

class CameraView {
  constructor(state) {
    this.id = state.id;
    this.state = state;
    this.prefix = 'c' + state.id + '-';
    this.alive = true;
    this.fit = true;
    this.frame = 0;           // number of the frame shown
    this.frameSize = null;    // {width, height} of the camera's frames
    this.region = null;       // {x, y, w, h} of the frame the canvas shows
    this.channels = 1;
    this.imageData = null;    // of the frame shown, for the histogram
    this.catalogue = [];
    this.histogramTimer = null;
    this.histogramAt = 0;
    this.refreshTimer = null;
    this.recordTimer = null;
    this.pixelProbe = {busy: false, pending: null};

    this.tile = instantiate('tile-template', this.prefix);
    this.tile.id = this.prefix + 'tile';
    this.tile.dataset.camera = String(this.id);
    $('tiles').append(this.tile);
    this.side = instantiate('side-template', this.prefix);
    this.side.id = this.prefix + 'side';
    $('side-panels').append(this.side);
    this.tab = document.createElement('button');
    this.tab.type = 'button';
    this.tab.id = this.prefix + 'tab';
    this.tab.className = 'side-tab';
    this.tab.addEventListener('click', () => selectCamera(this.id));
    $('side-tabs').append(this.tab);
    this.describe();
    this.bind();
  }

  el(name) {
    return $(this.prefix + name);
  }

  path(name) {
    return '/api/camera/' + this.id + '/' + name;
  }

  describe() {
    const s = this.state;
    const size = this.frameSize || {width: s.width, height: s.height};
    const title = this.el('title');
    title.textContent = this.id + ' · ' + (s.device || 'camera') + ' · ' + size.width + ' × ' + size.height + ' · ' +
        s.color_space + ' · ' + s.bits + ' bit';
    title.title = title.textContent;  // a narrow tile cuts it short
    this.tab.textContent = this.id + ' · ' + (s.device || 'camera');
  }

  bind() {
    this.tile.addEventListener('mousedown', () => selectCamera(this.id));
    this.el('close-button').addEventListener('click', () => this.close());
    this.el('zoom-button').addEventListener('click', () => {
      this.fit = !this.fit;
      this.layout();
      this.refresh();
    });
    this.el('snapshot-button').addEventListener('click', () => this.snapshot());
    this.el('view-canvas').addEventListener('mousemove', (event) => this.onCanvasMove(event));
    this.el('viewport').addEventListener('scroll', () => {
      if (!this.fit) this.refreshSoon();
    });
    this.el('params-refresh').addEventListener('click', () => this.readAllParameters());
    this.el('copy-code').addEventListener('click', (event) => this.copyCode(event.currentTarget));
    for (const tab of this.side.querySelectorAll('.code-tab')) {
      tab.addEventListener('click', () => this.showCode(tab.dataset.lang));
    }
    this.el('record-button').addEventListener('click', () => this.showRecordForm());
    this.el('record-cancel').addEventListener('click', () => { this.el('record-form').hidden = true; });
    this.el('record-form').addEventListener('submit', (event) => {
      event.preventDefault();
      this.startRecording();
    });
    this.el('record-mode').addEventListener('change', () => {
      this.el('record-amount').value = this.el('record-mode').value === 'frames' ? '100' : '10';
    });
  }

  start() {
    // The tile's image box changes with the window, with the number of tiles
    // and with the recording's line: the image is laid out and asked for again.
    this.resizeObserver = new ResizeObserver(() => {
      this.layout();
      this.refreshSoon();
    });
    this.resizeObserver.observe(this.el('viewport'));
    this.layout();
    this.liveLoop();
    this.loadCatalogue().then(() => this.loadCode());
    this.pollRecording();
  }

  stop() {
    this.alive = false;
    this.resizeObserver.disconnect();
    clearTimeout(this.histogramTimer);
    clearTimeout(this.refreshTimer);
    clearTimeout(this.recordTimer);
    this.tile.remove();
    this.side.remove();
    this.tab.remove();
  }

  showSelected(selected) {
    this.tile.classList.toggle('selected', selected);
    this.tab.classList.toggle('selected', selected);
    this.side.hidden = !selected;
  }

  async close() {
    this.el('close-button').disabled = true;
    try {
      await apiJson('POST', this.path('close'));
      showMessage('');
    } catch (error) {
      reportError('close ' + this.id, error);
    }
    removeCamera(this.id);
  }

  // Closed by another client, or by tbacq: the tile goes.
  closedElsewhere() {
    if (!this.alive) return;
    showMessage('camera ' + this.id + ' (' + this.state.device + ') was closed');
    removeCamera(this.id);
  }

  // --- frames ---------------------------------------------------------------

  // What the next live image shows: fitted, the whole frame at the size the
  // tile displays it (in device pixels); at 1:1, the part of the frame in
  // sight, one image pixel a screen pixel.
  liveQuery(after) {
    const viewport = this.el('viewport');
    const ratio = window.devicePixelRatio || 1;
    let query = 'after=' + after;
    if (this.fit || !this.frameSize) {
      const box = this.fittedSize() || {width: viewport.clientWidth, height: viewport.clientHeight};
      query += '&width=' + Math.max(1, Math.round(box.width * ratio)) + '&height=' +
          Math.max(1, Math.round(box.height * ratio));
    } else {
      const x = Math.min(Math.floor(viewport.scrollLeft), this.frameSize.width - 1);
      const y = Math.min(Math.floor(viewport.scrollTop), this.frameSize.height - 1);
      const w = Math.max(1, Math.min(this.frameSize.width - x, viewport.clientWidth));
      const h = Math.max(1, Math.min(this.frameSize.height - y, viewport.clientHeight));
      query += '&x=' + x + '&y=' + y + '&w=' + w + '&h=' + h + '&width=' + w + '&height=' + h;
    }
    return query;
  }

  // One request in flight: the server holds it until a frame newer than the
  // last one received exists (or answers 504 after its wait), so the tile
  // always gets the newest frame and never queues old ones. While one image
  // is drawn, the request for the next one already waits.
  async liveLoop() {
    let received = 0;
    while (this.alive) {
      let response;
      try {
        response = await fetch(this.path('live?' + this.liveQuery(received)), {cache: 'no-store'});
      } catch (error) {
        if (this.alive) showMessage('frame: ' + error.message, true);
        await sleep(1000);
        continue;
      }
      if (!this.alive) break;
      if (response.status === 504) continue;  // no new frame within the server's wait
      if (response.status === 409) {          // closed, here or by another client
        this.closedElsewhere();
        break;
      }
      if (!response.ok) {
        reportError('frame of camera ' + this.id, new ApiError(response.status, await readJson(response)));
        await sleep(500);
        continue;
      }
      const buffer = await response.arrayBuffer();
      if (!this.alive) break;
      received = Math.max(received, Number(response.headers.get('X-Frame-Number')));
      this.draw(buffer, response.headers);
    }
  }

  // The newest frame again, now: the part in sight or the tile's size changed.
  async refresh() {
    if (!this.alive || this.frame === 0) return;
    try {
      const response = await fetch(this.path('live?' + this.liveQuery(0)), {cache: 'no-store'});
      if (response.ok && this.alive) this.draw(await response.arrayBuffer(), response.headers);
    } catch (error) {
      // The live loop reports what fails.
    }
  }

  refreshSoon() {
    clearTimeout(this.refreshTimer);
    this.refreshTimer = setTimeout(() => this.refresh(), 40);
  }

  // A live image: "TBLF", width and height (32 bits, little-endian), channels
  // (1 gray, 4 RGBA), bits (8), two zero bytes, then the samples.
  draw(buffer, headers) {
    const number = Number(headers.get('X-Frame-Number'));
    if (number < this.frame) return;  // a refresh that an image of a newer frame overtook
    const head = new DataView(buffer, 0, Math.min(16, buffer.byteLength));
    if (buffer.byteLength < 16 || head.getUint32(0, false) !== 0x54424c46) {
      showMessage('frame ' + number + ' of camera ' + this.id + ': not a live image', true);
      return;
    }
    const width = head.getUint32(4, true), height = head.getUint32(8, true), channels = head.getUint8(12);
    if (buffer.byteLength !== 16 + width * height * channels || !width || !height) {
      showMessage('frame ' + number + ' of camera ' + this.id + ': a live image of the wrong size', true);
      return;
    }
    let image;
    if (channels === 4) {
      image = new ImageData(new Uint8ClampedArray(buffer, 16, width * height * 4), width, height);
    } else {
      image = new ImageData(width, height);
      const gray = new Uint8Array(buffer, 16, width * height);
      const rgba = new Uint32Array(image.data.buffer);
      for (let i = 0; i < gray.length; ++i) rgba[i] = 0xff000000 | (gray[i] * 0x010101);
    }
    const frameSize = {width: Number(headers.get('X-Frame-Width')), height: Number(headers.get('X-Frame-Height'))};
    const [x, y, w, h] = (headers.get('X-Live-Region') || '').split(',').map(Number);
    const sizeChanged = !this.frameSize || this.frameSize.width !== frameSize.width ||
        this.frameSize.height !== frameSize.height;
    this.frameSize = frameSize;
    this.region = {x, y, w, h};
    const canvas = this.el('view-canvas');
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
    // What the canvas shows, for a reader of the page (and its test).
    canvas.dataset.frame = String(number);
    canvas.dataset.frameWidth = String(frameSize.width);
    canvas.dataset.frameHeight = String(frameSize.height);
    canvas.dataset.region = [x, y, w, h].join(',');
    this.frame = number;
    this.imageData = image;
    this.channels = Number(headers.get('X-Frame-Channels')) || 1;
    this.layout();
    if (sizeChanged) {
      this.describe();
      this.refreshSoon();  // the size asked for was that of another frame size
    }
    this.el('frame-info').textContent = 'frame ' + number + ' · ' + frameSize.width + ' × ' + frameSize.height + ' · ' +
        (this.channels === 3 ? 'RGB' : 'gray') + ' ' + (headers.get('X-Frame-Bits') || '') + ' bit' +
        (this.fit ? '' : ' · 1:1');
    this.scheduleHistogram();
  }

  // The size the fitted image takes in the tile, in CSS pixels; null before
  // the first frame.
  fittedSize() {
    if (!this.frameSize) return null;
    const viewport = this.el('viewport');
    const scale = Math.min(viewport.clientWidth / this.frameSize.width, viewport.clientHeight / this.frameSize.height);
    return {width: Math.max(1, Math.floor(this.frameSize.width * scale)),
            height: Math.max(1, Math.floor(this.frameSize.height * scale))};
  }

  layout() {
    const viewport = this.el('viewport');
    const sizer = this.el('sizer');
    const canvas = this.el('view-canvas');
    viewport.classList.toggle('fit', this.fit);
    this.el('zoom-button').textContent = this.fit ? '1:1' : 'Fit';
    if (!this.frameSize) return;
    if (this.fit) {
      const fitted = this.fittedSize();
      sizer.style.width = fitted.width + 'px';
      sizer.style.height = fitted.height + 'px';
      canvas.style.left = '0px';
      canvas.style.top = '0px';
      canvas.style.width = fitted.width + 'px';
      canvas.style.height = fitted.height + 'px';
    } else {
      // The sizer is the whole frame, so that the viewport scrolls over it; the
      // canvas covers the part of it that it shows.
      sizer.style.width = this.frameSize.width + 'px';
      sizer.style.height = this.frameSize.height + 'px';
      const region = this.region && this.region.w === this.el('view-canvas').width ? this.region : null;
      canvas.style.left = (region ? region.x : 0) + 'px';
      canvas.style.top = (region ? region.y : 0) + 'px';
      canvas.style.width = (region ? region.w : canvas.width) + 'px';
      canvas.style.height = (region ? region.h : canvas.height) + 'px';
    }
  }

  scheduleHistogram() {
    if (this.histogramTimer !== null) return;
    const wait = Math.max(0, this.histogramAt + histogramPeriodMs - performance.now());
    this.histogramTimer = setTimeout(() => {
      this.histogramTimer = null;
      this.histogramAt = performance.now();
      if (this.alive && this.imageData) drawHistogram(this.el('histogram'), this.imageData.data, this.channels);
    }, wait);
  }

  // --- pixel under the cursor, snapshot --------------------------------------

  // The frame pixel under the cursor: in a fitted image scaled from the
  // canvas's box to the frame, at 1:1 offset by the region shown.
  onCanvasMove(event) {
    if (!this.frameSize || !this.region) return;
    const box = this.el('view-canvas').getBoundingClientRect();
    if (!box.width || !box.height) return;
    const x = this.region.x + Math.floor((event.clientX - box.left) * this.region.w / box.width);
    const y = this.region.y + Math.floor((event.clientY - box.top) * this.region.h / box.height);
    if (x < 0 || y < 0 || x >= this.frameSize.width || y >= this.frameSize.height) return;
    this.probePixel(x, y);
  }

  // Asks for the exact value under the cursor; while one request runs, only
  // the newest position waits for the next one.
  probePixel(x, y) {
    const probe = this.pixelProbe;
    probe.pending = {x, y};
    if (probe.busy) return;
    probe.busy = true;
    (async () => {
      while (probe.pending && this.alive) {
        const {x, y} = probe.pending;
        probe.pending = null;
        const place = this.el('pixel-value');
        try {
          const answer = await apiJson('GET', this.path('pixel?x=' + x + '&y=' + y));
          const v = answer.value;
          place.textContent = 'x ' + answer.x + ', y ' + answer.y + ': ' +
              (v.length === 3 ? 'R ' + v[0] + ', G ' + v[1] + ', B ' + v[2] : 'gray ' + v[0]);
        } catch (error) {
          place.textContent = 'x ' + x + ', y ' + y + ': ' + describe(error);
        }
        await sleep(50);
      }
      probe.busy = false;
    })();
  }

  // The camera's newest frame in full, as the PNG file tbacq makes of it.
  async snapshot() {
    const button = this.el('snapshot-button');
    button.disabled = true;
    try {
      const response = await api('GET', this.path('frame'));
      const number = response.headers.get('X-Frame-Number') || '0';
      const link = document.createElement('a');
      link.href = URL.createObjectURL(await response.blob());
      link.download = 'tbacq-frame-' + number.padStart(6, '0') + '.png';
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    } catch (error) {
      reportError('snapshot of camera ' + this.id, error);
    } finally {
      button.disabled = false;
    }
  }

  // --- recording --------------------------------------------------------------

  showRecordForm() {
    const form = this.el('record-form');
    form.hidden = !form.hidden;
    if (form.hidden) return;
    const folder = this.el('record-folder');
    if (!folder.value) {
      // The camera's name and the time, in the characters a folder name takes.
      const now = new Date();
      const two = (n) => String(n).padStart(2, '0');
      const stamp = now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' + two(now.getHours()) +
          two(now.getMinutes()) + two(now.getSeconds());
      folder.value = ((this.state.device || 'camera').replace(/[^A-Za-z0-9_.-]+/g, '-').replace(/^[^A-Za-z0-9_]+/, '') +
                      '-' + stamp).slice(0, 64);
    }
    folder.focus();
  }

  async startRecording() {
    const mode = this.el('record-mode').value;
    const amount = Number(this.el('record-amount').value);
    const request = {folder: this.el('record-folder').value};
    request[mode] = mode === 'frames' ? Math.round(amount) : amount;
    this.el('record-start').disabled = true;
    try {
      this.showRecording(await apiJson('POST', this.path('record'), request));
      this.el('record-form').hidden = true;
      this.el('record-folder').value = '';
      this.pollRecording();
    } catch (error) {
      this.showRecordingError(describe(error));
    } finally {
      this.el('record-start').disabled = false;
    }
  }

  async stopRecording() {
    try {
      this.showRecording(await apiJson('POST', this.path('record/stop')));
    } catch (error) {
      this.showRecordingError(describe(error));
    }
  }

  async pollRecording() {
    clearTimeout(this.recordTimer);
    if (!this.alive) return;
    let status;
    try {
      status = await apiJson('GET', this.path('record'));
    } catch (error) {
      return;
    }
    if (!this.alive) return;
    this.showRecording(status);
    if (status.state === 'recording' || status.state === 'finishing') {
      this.recordTimer = setTimeout(() => this.pollRecording(), recordPollMs);
    }
  }

  showRecordingError(text) {
    const place = this.el('record-status');
    place.className = 'record-status error';
    place.replaceChildren('record: ' + text);
  }

  // The progress while it runs; the folder and the way to replay it after.
  showRecording(status) {
    const place = this.el('record-status');
    place.dataset.state = status.state;
    place.className = 'record-status ' + status.state;
    this.el('record-button').disabled = status.state === 'recording' || status.state === 'finishing';
    if (status.state === 'idle') return place.replaceChildren();
    const target = status.target_frames !== null ? status.taken + ' / ' + status.target_frames + ' frames'
                                                  : status.seconds.toFixed(1) + ' / ' + status.target_seconds + ' s, ' +
                                                        status.taken + ' frames';
    const skipped = status.skipped ? ', ' + status.skipped + ' skipped (the disk was slower than the camera)' : '';
    if (status.state === 'recording' || status.state === 'finishing') {
      const stop = document.createElement('button');
      stop.type = 'button';
      stop.id = this.prefix + 'record-stop';
      stop.textContent = 'Stop';
      stop.addEventListener('click', () => this.stopRecording());
      place.replaceChildren((status.state === 'recording' ? 'recording ' + target : 'writing ' + status.written +
                             ' / ' + status.taken + ' frames') + skipped + ' into ' + status.folder + ' ', stop);
    } else if (status.state === 'done') {
      place.replaceChildren('recorded ' + status.written + ' frames' + skipped + ' into ' + status.path +
                            ' · replay: TBCAMSIM_CONFIG=' + status.camera_file);
    } else {
      place.replaceChildren('recording into ' + status.folder + ' failed after ' + status.written + ' frames: ' +
                            status.error);
    }
  }

  // --- parameter panel --------------------------------------------------------

  async loadCatalogue() {
    const list = this.el('param-list');
    try {
      this.catalogue = (await apiJson('GET', this.path('catalogue'))).parameters;
    } catch (error) {
      list.replaceChildren(dimText('No catalogue: ' + describe(error)));
      return;
    }
    list.replaceChildren(...this.catalogue.map((p) => this.buildParameter(p)));
    await this.readAllParameters();
  }

  // One row: the name (with the description as a tooltip and below it), the
  // control that fits the catalogue entry, the value read back and the place
  // for the module's refusal.
  buildParameter(p) {
    const id = this.prefix + 'param-' + p.name;
    const row = document.createElement('div');
    row.className = 'param access-' + p.access;
    row.dataset.name = p.name;

    const name = document.createElement('label');
    name.className = 'param-name';
    name.textContent = p.name;
    name.title = p.description || '';
    name.htmlFor = id;
    row.append(name);

    const controls = document.createElement('div');
    controls.className = 'param-controls';
    row.append(controls);

    if (p.access === 'ro') {
      const value = document.createElement('output');
      value.id = id;
      value.className = 'param-readonly';
      controls.append(value);
    } else if (p.access === 'wo') {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = id;
      button.textContent = p.name.replace(/_/g, ' ');
      const value = p.values && p.values.length ? p.values[0] : p.range ? p.range.default : 1;
      button.addEventListener('click', () => this.setParameter(p, value));
      controls.append(button);
    } else if (p.values && p.values.length) {
      const select = document.createElement('select');
      select.id = id;
      for (const v of p.values) select.append(new Option(String(v), String(v)));
      select.addEventListener('change', () => this.setParameter(p, typed(p, select.value)));
      controls.append(select);
    } else if (p.range) {
      const slider = document.createElement('input');
      slider.type = 'range';
      slider.id = id + '-slider';
      const number = document.createElement('input');
      number.type = 'number';
      number.id = id;
      for (const input of [slider, number]) {
        input.min = p.range.min;
        input.max = p.range.max;
        input.step = p.range.step > 0 ? p.range.step : 'any';
      }
      number.step = 'any';  // the camera aligns the value; the read-back shows what it made of it
      slider.addEventListener('input', () => { number.value = slider.value; });
      slider.addEventListener('change', () => this.setParameter(p, Number(slider.value)));
      number.addEventListener('change', () => {
        if (number.value === '') return;
        this.setParameter(p, Number(number.value));
      });
      controls.append(slider, number);
    } else {
      const text = document.createElement('input');
      text.type = 'text';
      text.id = id;
      text.addEventListener('change', () => this.setParameter(p, typed(p, text.value)));
      controls.append(text);
    }

    if (p.access === 'rw') {
      const readBack = document.createElement('span');
      readBack.className = 'param-value';
      readBack.id = id + '-value';
      readBack.title = 'Value read back from the camera';
      controls.append(readBack);
    }

    const note = document.createElement('div');
    note.className = 'param-note';
    note.id = id + '-note';
    row.append(note);

    const error = document.createElement('div');
    error.className = 'param-error';
    error.id = id + '-error';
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

  param(p, suffix) {
    return this.el('param-' + p.name + (suffix || ''));
  }

  showParameterValue(p, value) {
    const control = this.param(p);
    if (!control) return;
    const text = formatValue(value);
    if (p.access === 'ro') {
      control.textContent = text;
      return;
    }
    const readBack = this.param(p, '-value');
    if (readBack) readBack.textContent = text;
    if (control.tagName === 'SELECT') {
      if (![...control.options].some((o) => o.value === text)) control.append(new Option(text, text));
      control.value = text;
    } else if (control.tagName === 'INPUT') {
      control.value = text;
      const slider = this.param(p, '-slider');
      if (slider) slider.value = text;
    }
  }

  showParameterError(p, error) {
    const place = this.param(p, '-error');
    if (!place) return;
    place.textContent = error ? describe(error) : '';
    place.title = error && error instanceof ApiError ? error.message : '';
    place.closest('.param').classList.toggle('refused', !!error);
  }

  showParameterNote(p, text) {
    const place = this.param(p, '-note');
    if (place) place.textContent = text;
  }

  async readParameter(p) {
    try {
      const answer = await apiJson('GET', this.path('param/' + encodeURIComponent(p.name)));
      this.showParameterValue(p, answer.value);
    } catch (error) {
      const place = this.param(p, '-value') || this.param(p);
      if (place && p.access !== 'wo') place.textContent = describe(error);
    }
  }

  async readAllParameters() {
    for (const p of this.catalogue) {
      if (p.access === 'wo') continue;
      if (!this.alive) return;
      await this.readParameter(p);
    }
  }

  async setParameter(p, value) {
    const control = this.param(p);
    if (control) control.disabled = true;
    const note = setTimeout(() => this.showParameterNote(p, 'waiting for the camera: its grab in progress ends ' +
        'with a frame or after the grab timeout'), waitingNoteMs);
    try {
      const answer = await apiJson('PUT', this.path('param/' + encodeURIComponent(p.name)), {value});
      this.showParameterError(p, null);
      if (p.access !== 'wo') this.showParameterValue(p, answer.value);
      await this.loadCode();
    } catch (error) {
      this.showParameterError(p, error);
      // Show again what the camera holds, not what was refused.
      if (p.access !== 'wo') await this.readParameter(p);
    } finally {
      clearTimeout(note);
      this.showParameterNote(p, '');
      if (control) control.disabled = false;
    }
  }

  // --- code view ----------------------------------------------------------------

  async loadCode() {
    const languages = ['hdevelop', 'tbacq', 'python', 'csharp'];
    try {
      const code = await apiJson('GET', this.path('code'));
      for (const language of languages) this.el('code-' + language).textContent = code[language];
    } catch (error) {
      for (const language of languages) this.el('code-' + language).textContent = '';
    }
  }

  showCode(language) {
    for (const tab of this.side.querySelectorAll('.code-tab')) {
      tab.classList.toggle('selected', tab.dataset.lang === language);
    }
    for (const pre of this.side.querySelectorAll('pre[data-lang]')) pre.hidden = pre.dataset.lang !== language;
  }

  async copyCode(button) {
    const shown = this.side.querySelector('pre[data-lang]:not([hidden])');
    try {
      await navigator.clipboard.writeText(shown.textContent);
    } catch (error) {
      // Without clipboard access (an insecure origin, a denied permission) the
      // old way still works: select the text and copy the selection.
      const range = document.createRange();
      range.selectNodeContents(shown);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('copy');
    }
    const label = button.textContent;
    button.textContent = 'Copied';
    setTimeout(() => { button.textContent = label; }, 1200);
  }

  // --- statistics -----------------------------------------------------------------

  showStats(s) {
    const fixed = (n, digits, unit) => (typeof n === 'number' ? n.toFixed(digits) + unit : '–');
    this.el('frame-count').textContent = String(s.frames);
    this.el('stat-fps').textContent = fixed(s.fps, 1, '');
    this.el('stat-mean').textContent = fixed(s.mean_grab_ms, 2, ' ms');
    this.el('stat-worst').textContent = fixed(s.worst_grab_ms, 2, ' ms');
    this.el('stat-timeouts').textContent = String(s.timeouts);
    this.el('stat-dropped').textContent = String(s.dropped);
    this.el('stat-shown').textContent = String(s.shown);
  }
}

// A parameter may answer several values at once: shown as a list.
function formatValue(value) {
  if (value === null || value === undefined) return '';
  if (Array.isArray(value)) return value.map(String).join(', ');
  return String(value);
}

// Numbers for numeric parameters where the text is one; anything else goes as
// written, and the module says whether it takes it.
function typed(p, text) {
  if (p.type === 'number' && text.trim() !== '' && Number.isFinite(Number(text))) return Number(text);
  return text;
}

// --- histogram ------------------------------------------------------------

const histogramColours = ['rgba(235, 80, 70, 0.55)', 'rgba(80, 200, 110, 0.55)', 'rgba(80, 130, 240, 0.55)'];

// One filled curve per channel over the 256 values, on a square-root scale so
// that a few large bins (a white bar, a saturated area) do not flatten the rest.
function drawHistogram(canvas, rgba, channels) {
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

// --- statistics of every camera, and cameras opened elsewhere -------------

async function pollStats() {
  for (const camera of [...page.cameras.values()]) {
    try {
      const s = await apiJson('GET', camera.path('stats'));
      if (!s.open) camera.closedElsewhere();
      else camera.showStats(s);
    } catch (error) {
      // The next poll tries again; a stopped tbacq shows in the frame loop.
    }
  }
  setTimeout(pollStats, statsPeriodMs);
}

async function loadOpenCameras() {
  try {
    const answer = await apiJson('GET', '/api/open_cameras');
    page.most = answer.most;
    for (const state of answer.cameras) addCamera(state, false);
  } catch (error) {
    reportError('open cameras', error);
  }
}

// --- start ----------------------------------------------------------------

async function start() {
  $('open-button').addEventListener('click', openCamera);
  $('cameras-refresh').addEventListener('click', loadCameras);

  await loadCameras();
  await loadOpenOptions();
  await loadOpenCameras();
  pollStats();
}

start();
