// The browser build in headless Chromium (SwiftShader's WebGL2) as a phone: the page loads from a
// local static server, the main menu becomes interactive, real touches drive a free drive, the
// profile survives a reload and a second tab. Pictures go to build/web-test/.
//   node --experimental-websocket --test tests/web/   (./test --web builds the page first)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, statSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, sleep } from './browser.mjs';
import { serve } from '../../scripts/serve-web.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const pageDir = process.env.PATROLI_WEB_DIR || join(root, 'build', 'web');
const shots = join(root, 'build', 'web-test');
const kPhone = { width: 915, height: 412 };
const kLoadTimeout = 90000;  // ms; SwiftShader on a busy 2-core machine is slow
const kReady = /^PATROLI_READY (\d+) ms$/;

let server, browser, url;

before(async () => {
  mkdirSync(shots, { recursive: true });
  server = await serve(pageDir);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

async function openGame(options = kPhone, query = '') {
  const page = await browser.newPage(options);
  await page.goto(url + query);
  const ready = await page.waitForConsole(kReady, kLoadTimeout);
  return { page, readyMs: Number(kReady.exec(ready.text)[1]) };
}

function noErrors(page) {
  assert.deepEqual(page.errors, [], 'the page logged errors');
}

// Taps the menu's buttons one after another, each once its panel has put it on screen.
async function tapThrough(page, names) {
  for (const name of names) {
    await page.waitFor(`Module.patroliButtonRect(${JSON.stringify(name)}) !== null`, 20000, `the button "${name}"`);
    await page.tap(name);
  }
}

test('the page is small enough for a phone: the files compressed as a server sends them', () => {
  let gzipped = 0;
  const sizes = {};
  for (const name of readdirSync(pageDir)) {
    const file = join(pageDir, name);
    if (!statSync(file).isFile()) continue;
    sizes[name] = gzipSync(readFileSync(file), { level: 9 }).length;
    gzipped += sizes[name];
  }
  for (const needed of ['index.html', 'index.js', 'index.wasm', 'index.data'])
    assert.ok(sizes[needed] > 0, `${needed} is missing from ${pageDir}`);
  console.log(`download, gzip -9: ${(gzipped / 1e6).toFixed(2)} MB ` +
              JSON.stringify(Object.fromEntries(Object.entries(sizes).map(([k, v]) => [k, (v / 1e6).toFixed(2)]))));
  assert.ok(gzipped <= 8e6, `the page's files are ${(gzipped / 1e6).toFixed(2)} MB compressed, over 8 MB`);
});

test('a phone in landscape: the menu is interactive, touches drive a free drive', async () => {
  const { page, readyMs } = await openGame(kPhone, '?arg=--fps');
  console.log(`page load to an interactive main menu: ${readyMs} ms`);
  // The page's loading bar is gone and the canvas fills the screen at the phone's size.
  assert.equal(await page.eval('document.getElementById("loading") === null'), true);
  assert.deepEqual(await page.eval('[canvas.width, canvas.height]'), [kPhone.width, kPhone.height]);
  assert.equal(await page.eval('document.body.classList.contains("portrait")'), false);
  const menu = await page.state();
  assert.equal(menu.activeScene, 'Main Menu');
  await page.screenshot(join(shots, 'menu-landscape.png'));

  // The sound plays through OpenAL on Web Audio once the player has tapped (a phone's browser holds
  // it until then; headless Chromium does not, so only the running sound is checked).
  const audioState = 'AL.currentCtx ? AL.currentCtx.audioCtx.state : "no OpenAL context"';

  // Into a free drive with real taps on the menu's buttons.
  await tapThrough(page, ['Play', 'Free Mode', 'Free Drive']);
  await page.waitFor(`(${audioState}) === "running"`, 10000, 'the sound to start with the tap');
  await page.waitForConsole(/^patroli: scene "Escort Mode"$/, kLoadTimeout);
  // The advertisement shown before a drive is closed as a player closes it, once its close button shows.
  const started = 'Module.patroliState().timeScale > 0 && Module.patroliButtonRect("StarterButton") !== null';
  const adClosable = 'Module.patroliButtonRect("AdCloseButton") !== null';
  await page.waitFor(`(${started}) || (${adClosable})`, kLoadTimeout, 'the drive or its advertisement');
  if (await page.eval(adClosable)) {
    await page.screenshot(join(shots, 'interstitial.png'));
    await page.tap('AdCloseButton');
  }
  await page.waitFor(started, kLoadTimeout, 'the drive to start');
  const parked = await page.state();
  assert.equal(parked.prefs.GameMode, 0, 'a free drive');
  await page.waitFor('Module.patroliState().traffic.count > 0', 30000, 'traffic on the road');

  // Starter, then the gas pedal held while the other hand turns the wheel: two fingers at once.
  await page.tap('StarterButton');
  await page.waitFor('Module.patroliState().player.rpm > 300', 30000, 'the engine to run');
  const gas = await page.centerOf('GasPedal');
  const wheel = await page.centerOf('SteeringWheel');
  const start = await page.state();
  await page.touch('touchStart', [{ ...gas, id: 1 }]);
  await sleep(300);
  await page.touch('touchStart', [{ ...gas, id: 1 }, { x: wheel.x, y: wheel.y - 40, id: 2 }]);
  for (let i = 1; i <= 6; ++i) {  // the second finger drags the wheel's rim clockwise
    const a = (i / 6) * (Math.PI / 2);
    await page.touch('touchMove', [{ ...gas, id: 1 }, { x: wheel.x + 40 * Math.sin(a), y: wheel.y - 40 * Math.cos(a), id: 2 }]);
    await sleep(60);
  }
  await page.waitFor('Module.patroliState().player.speedKmh > 8', 40000, 'the car to pick up speed');
  const steering = await page.state();
  await page.screenshot(join(shots, 'drive-touch.png'));
  await page.touch('touchEnd', []);
  assert.ok(steering.player.speedKmh > 8, `speed ${steering.player.speedKmh} km/h`);
  const moved = Math.hypot(steering.player.position[0] - start.player.position[0],
                           steering.player.position[2] - start.player.position[2]);
  assert.ok(moved > 1, `the car moved ${moved.toFixed(2)} m`);
  assert.notEqual(steering.player.heading, start.player.heading, 'the wheel turned the car');

  // The frame rate of the Jakarta drive (the game's own --fps log line), for the record.
  const fps = page.console.filter((e) => /fps: [\d.]+/.test(e.text)).slice(-5).map((e) => e.text.replace(/^.*fps/, 'fps'));
  console.log(`drive at ${kPhone.width}x${kPhone.height}: ${fps.join(' | ')}`);
  noErrors(page);
  await page.close();
});

test('a phone held upright shows the rotate hint, and the game again once turned', async () => {
  const page = await browser.newPage({ width: kPhone.height, height: kPhone.width });
  await page.goto(url);
  await page.waitFor('document.body.classList.contains("portrait")', 10000, 'the portrait hint');
  assert.equal(await page.eval('getComputedStyle(document.getElementById("rotate")).display'), 'flex');
  await page.waitForConsole(kReady, kLoadTimeout);
  await page.screenshot(join(shots, 'portrait-hint.png'));
  await page.resize(kPhone);
  await page.waitFor('!document.body.classList.contains("portrait")', 10000, 'the hint to go');
  await page.waitFor(`canvas.width === ${kPhone.width} && canvas.height === ${kPhone.height}`, 10000,
                     'the canvas to follow the turn');
  noErrors(page);
  await page.close();
});

test('a desktop window of another shape (4:3, no touch) gets no hint and a full canvas', async () => {
  const { page } = await openGame({ width: 800, height: 600, mobile: false, touch: false });
  assert.equal(await page.eval('document.body.classList.contains("portrait")'), false);
  assert.deepEqual(await page.eval('[canvas.width, canvas.height]'), [800, 600]);
  const rect = await page.eval('Module.patroliButtonRect("Play")');
  assert.ok(rect && rect[0] > 0 && rect[0] + rect[2] < 800, `the menu's button lies on the canvas: ${rect}`);
  noErrors(page);
  await page.close();
});

test('the profile and preferences survive a reload, and a second tab does not corrupt them', async () => {
  const { page } = await openGame();
  const first = await page.state();
  assert.ok(first.profile, 'a profile after the first start');
  // The player picks the escort: the game stores the mode in its preferences, and the write
  // reaches the browser's storage at once.
  const persisted = await page.eval('window.patroliPersisted || 0');
  await tapThrough(page, ['Play', 'Escort Mode', 'Escort Drive']);
  await page.waitFor('Module.patroliState().prefs.GameMode === 1', 20000, 'the escort mode preference');
  await page.waitFor(`(window.patroliPersisted || 0) > ${persisted}`, 20000, 'the write to storage');
  await page.waitForConsole(/^patroli: scene "Escort Mode"$/, kLoadTimeout);
  const profileFile = await page.eval('FS.readdir("/data").filter((n) => /\\.zdx$/.test(n))[0]');
  assert.ok(profileFile, 'the profile file is in the data folder');
  const saved = await page.state();
  const profileBytes = await page.eval(`Array.from(FS.readFile('/data/${profileFile}'))`);

  // A second tab on the same storage starts, reads what the first saved, and closes.
  const { page: second } = await openGame();
  const seen = await second.state();
  assert.equal(seen.prefs.GameMode, 1, "the second tab reads the first tab's preference");
  assert.deepEqual(await second.eval(`Array.from(FS.readFile('/data/${profileFile}'))`), profileBytes,
                   'the second tab reads the profile file the first saved');
  assert.equal(seen.profile.version, saved.profile.version, 'and takes it as a profile');
  noErrors(second);
  await second.close();

  // The first tab reloads: what was saved is there, whole, and nothing was set aside as damaged.
  await page.reload();
  await page.waitForConsole(kReady, kLoadTimeout);
  const again = await page.state();
  assert.equal(again.prefs.GameMode, 1);
  assert.ok(again.profile && again.profile.version === saved.profile.version, 'the profile loads');
  const reloaded = await page.eval(`Array.from(FS.readFile('/data/${profileFile}'))`);
  assert.deepEqual(reloaded, profileBytes, 'the profile file came back byte for byte');
  assert.deepEqual(await page.eval('FS.readdir("/data").filter((n) => /damaged|\\.tmp-/.test(n))'), []);
  noErrors(page);
  await page.close();
});
