// Headless Chromium (Debian's package, WebGL2 on SwiftShader) driven over the DevTools protocol:
// the browser tests' page handle. Needs node's WebSocket (node --experimental-websocket on 20).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const kChromium = process.env.PATROLI_CHROMIUM || '/usr/bin/chromium';

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'patroli-chromium-'));
  const proc = spawn(kChromium, [
    '--headless=new', '--no-sandbox', '--remote-debugging-port=0', `--user-data-dir=${profile}`,
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-first-run',
    '--no-default-browser-check', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--autoplay-policy=user-gesture-required', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const wsUrl = await new Promise((ok, fail) => {
    let err = '';
    const timer = setTimeout(() => fail(new Error('chromium did not start: ' + err)), 30000);
    proc.stderr.on('data', (d) => {
      err += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
      if (m) { clearTimeout(timer); ok(m[1]); }
    });
    proc.on('exit', (code) => fail(new Error(`chromium exited (${code}): ${err}`)));
  });
  const browser = new Connection(await openSocket(wsUrl));
  return {
    browser,
    async newPage(options) {
      const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
      const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
      const page = new Page(browser, sessionId, targetId);
      await page.setUp(options);
      return page;
    },
    async close() {
      try { await browser.send('Browser.close'); } catch {}
      await new Promise((ok) => { if (proc.exitCode !== null) ok(); else proc.on('exit', ok); setTimeout(ok, 5000); });
      if (proc.exitCode === null) proc.kill('SIGKILL');
      try { rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }); } catch {}
    },
  };
}

function openSocket(url) {
  return new Promise((ok, fail) => {
    const ws = new WebSocket(url);
    ws.onopen = () => ok(ws);
    ws.onerror = (e) => fail(new Error('devtools socket: ' + (e.message || 'error')));
  });
}

class Connection {
  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.onmessage = (e) => {
      const msg = JSON.parse(e.data);
      if (msg.id && this.pending.has(msg.id)) {
        const { ok, fail, method } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) fail(new Error(`${method}: ${msg.error.message}`));
        else ok(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
  }
  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((ok, fail) => this.pending.set(id, { ok, fail, method }));
  }
}

export class Page {
  constructor(connection, sessionId, targetId) {
    this.c = connection;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];  // { type, text, at }
    this.errors = [];  // console errors and uncaught exceptions
    this.waiters = [];
    connection.listeners.push((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
        const entry = { type: msg.params.type, text, at: Date.now() };
        this.console.push(entry);
        if (process.env.PATROLI_WEB_VERBOSE) console.log(`[page ${msg.params.type}] ${text}`);
        if (entry.type === 'error' || entry.type === 'assert') this.errors.push(text);
        for (const w of [...this.waiters]) w(entry);
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        this.errors.push('uncaught: ' + ((d.exception && d.exception.description) || d.text));
      } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error' &&
                 msg.params.entry.source !== 'intervention') {
        // (Interventions are the browser declining a page's request, such as cancelling a
        // scroll's touch: notes, not faults.)
        // Network failures (a missing file) and the like.
        this.errors.push('log: ' + msg.params.entry.text + (msg.params.entry.url ? ' ' + msg.params.entry.url : ''));
      }
    });
  }
  send(method, params) { return this.c.send(method, params, this.sessionId); }

  // A phone in landscape by default: 915x412 CSS pixels, touch, no mouse.
  async setUp({ width = 915, height = 412, scale = 1, mobile = true, touch = true } = {}) {
    await this.send('Runtime.enable');
    await this.send('Log.enable');
    await this.send('Page.enable');
    await this.resize({ width, height, scale, mobile });
    if (touch) await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }
  async resize({ width, height, scale = 1, mobile = true }) {
    await this.send('Emulation.setDeviceMetricsOverride', {
      width, height, deviceScaleFactor: scale, mobile,
      screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
    });
  }
  async goto(url) {
    const loaded = new Promise((ok) => {
      const l = (msg) => { if (msg.sessionId === this.sessionId && msg.method === 'Page.loadEventFired') ok(); };
      this.c.listeners.push(l);
    });
    await this.send('Page.navigate', { url });
    await loaded;
  }
  async reload() {
    this.console = [];
    this.errors = [];
    const loaded = new Promise((ok) => {
      const l = (msg) => { if (msg.sessionId === this.sessionId && msg.method === 'Page.loadEventFired') ok(); };
      this.c.listeners.push(l);
    });
    await this.send('Page.reload', { ignoreCache: true });
    await loaded;
  }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }
  // Waits for a console line matching the pattern (one already printed counts).
  waitForConsole(pattern, timeoutMs) {
    const hit = this.console.find((e) => pattern.test(e.text));
    if (hit) return Promise.resolve(hit);
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        fail(new Error(`no console line like ${pattern} within ${timeoutMs} ms; errors: ${this.errors.join(' | ')}`));
      }, timeoutMs);
      const waiter = (entry) => {
        if (!pattern.test(entry.text)) return;
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== waiter);
        ok(entry);
      };
      this.waiters.push(waiter);
    });
  }
  async waitFor(expression, timeoutMs, what = expression) {
    const end = Date.now() + timeoutMs;
    let last;
    while (Date.now() < end) {
      last = await this.eval(expression).catch((e) => e.message);
      if (last === true) return;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)}); errors: ${this.errors.join(' | ')}`);
  }
  state() { return this.eval('Module.patroliState()'); }
  // The centre of a shown UI object in CSS pixels.
  async centerOf(name) {
    const r = await this.eval(`Module.patroliButtonRect(${JSON.stringify(name)})`);
    if (!r) throw new Error(`no UI object "${name}" on screen`);
    return { x: r[0] + r[2] / 2, y: r[1] + r[3] / 2 };
  }
  // Real touches through the browser: points is [{ x, y, id }] for every finger down now.
  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id ?? 0, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async tap(name) {
    const p = await this.centerOf(name);
    await this.touch('touchStart', [p]);
    await sleep(120);
    await this.touch('touchEnd', []);
  }
  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(file, Buffer.from(data, 'base64'));
  }
  async close() { await this.c.send('Target.closeTarget', { targetId: this.targetId }); }
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
