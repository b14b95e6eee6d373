// What the game's C++ calls on the page (src/platform/web/Page.cpp). Linked with --js-library.
mergeInto(LibraryManager.library, {
  // Writes the data folder to IndexedDB. Saves come in bursts (profile, then preferences), so a
  // sync under way is followed by exactly one more, which carries everything written meanwhile.
  patroli_persist_data: function () {
    Module.patroliPersist();
  },

  patroli_scene_shown: function (namePtr, interactive) {
    Module.patroliSceneShown(UTF8ToString(namePtr), interactive !== 0);
  },

  patroli_open_link: function (urlPtr) {
    const url = UTF8ToString(urlPtr);
    if (/^https?:\/\//i.test(url)) window.open(url, '_blank', 'noopener');
  },

  patroli_page_width: function () {
    return Math.round(window.innerWidth);
  },

  patroli_page_height: function () {
    return Math.round(window.innerHeight);
  },
});
