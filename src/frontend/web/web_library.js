// The program's calls to the page (web_frontend.cpp, web_main.cpp). The page's object lives in
// page.js as Module.envtunePage; the two that sleep are Asyncify imports.
mergeInto(LibraryManager.library, {
  envtune_present: function(bits) {
    Module.envtunePage.present(HEAPU8.subarray(bits, bits + 80 * 200));
  },
  envtune_wait_key: function() {
    return Asyncify.handleSleep(function(wakeUp) { Module.envtunePage.waitKey(wakeUp); });
  },
  envtune_clip_get__deps: ['malloc'],
  envtune_clip_get: function() {
    var text = Module.envtunePage.clipboardText();
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    if (p) stringToUTF8(text, p, size);
    return p;
  },
  envtune_clip_set: function(text) {
    Module.envtunePage.setClipboardText(UTF8ToString(text));
  },
  envtune_screen_text: function(lines, focus) {
    Module.envtunePage.screenText(UTF8ToString(lines), UTF8ToString(focus));
  },
  envtune_run_started: function() {
    Module.envtunePage.runStarted();
  },
  envtune_run_ended: function(notes) {
    var lines = UTF8ToString(notes);
    return Asyncify.handleSleep(function(wakeUp) {
      Module.envtunePage.runEnded(lines).then(function() { wakeUp(); });
    });
  },
});
