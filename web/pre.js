// Runs inside the game's module before main(): the persistent data folder, the run-time
// environment the game reads, the command line from the page's address, and the page's hooks.
(function () {
  const kDataFolder = '/data';
  const page = window.patroliPage || {};

  Module.arguments = Module.arguments || [];
  // ?arg=--fps&arg=--log-level&arg=debug passes flags to the game (developer use).
  for (const value of new URLSearchParams(window.location.search).getAll('arg')) Module.arguments.push(value);

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.PATROLI_ASSETS = '/assets';
    FS.mkdir(kDataFolder);
    FS.mount(IDBFS, {}, kDataFolder);
    addRunDependency('patroli-data');
    FS.syncfs(true, function (err) {
      if (err) console.error('patroli: cannot read the saved data: ' + err);
      removeRunDependency('patroli-data');
    });
  });

  let syncing = false;
  let again = false;
  Module.patroliPersist = function () {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('patroli: cannot save to the browser storage: ' + err);
      if (again) {
        again = false;
        Module.patroliPersist();
      } else if (page.onPersisted) {
        page.onPersisted();
      }
    });
  };
  Module.patroliSceneShown = function (name, interactive) {
    if (page.onScene) page.onScene(name, interactive);
  };
  // For the page's tests: a shown UI object's rect on the canvas in CSS pixels ([x, y, w, h], or
  // null), and the game's state dump.
  Module.patroliButtonRect = function (name) {
    const text = UTF8ToString(Module._patroli_probe_button(allocateUTF8OnStack(name)));
    if (!text) return null;
    const scale = Module.canvas.clientWidth / Module.canvas.width;
    return JSON.parse(text).map(function (v) { return v * scale; });
  };
  Module.patroliState = function () {
    return JSON.parse(UTF8ToString(Module._patroli_probe_state()));
  };
  // The device's sideways tilt for the tilt steering, from the motion sensor: the share of gravity
  // along the screen's horizontal, in g, positive with the right edge down (whichever way the
  // phone is turned). Browsers report the reaction to gravity, hence the signs.
  window.addEventListener('devicemotion', function (e) {
    const g = e.accelerationIncludingGravity;
    if (!g || g.x === null || !Module._patroli_tilt) return;
    const angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    const along = { 0: -g.x, 90: g.y, 180: g.x, 270: -g.y, '-90': -g.y }[angle];
    if (along !== undefined) Module._patroli_tilt(Math.max(-1, Math.min(1, along / 9.80665)));
  });
  // A tab going away writes what it has (the log included).
  window.addEventListener('pagehide', function () {
    Module.patroliPersist();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module.patroliPersist();
  });
})();
