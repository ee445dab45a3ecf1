// Web Audio for the browser backend: music and effects by path, each file decoded
// once and kept. Browsers start an AudioContext suspended until the first touch or
// click; `unlock()` (the page calls it from its first gesture) resumes it and the
// music asked for meanwhile starts then, from its beginning, exactly once. Effects
// asked for while it is locked are dropped: played later they would all sound at once.
// The page's first AudioContext starts the browser's audio output, a wait of tens of
// milliseconds on the main thread, so it is made only when sound can play: at the
// first gesture, or when music is wanted and the browser lets sound play without one
// (a silent media element's play() says so). Until then the files are decoded by an
// OfflineAudioContext, which opens no output.
mergeInto(LibraryManager.library, {
  $WebAudio__postset: 'Module["webAudio"] = WebAudio;',
  $WebAudio: {
    context: null,
    buffers: {},      // path -> AudioBuffer once decoded
    decoding: {},     // path -> array of callbacks waiting for the buffer
    failed: {},       // path -> true when the browser could not decode it
    music: { path: null, loop: false, state: 'stopped', offset: 0, source: null, startedAt: 0 },
    effects: null,        // playing effect voices (a Set, made with the context)
    pausedEffects: [],    // voices paused by pauseAll, to resume where they were
    musicSources: [],     // [{source, path, loop}] started and not yet stopped or ended

    offline: null,        // decodes until the real context is made
    probing: false,       // a silent play() is asking whether sound may play yet

    ctx: function() {
      if (!WebAudio.context) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return null;
        WebAudio.context = new Context();
        WebAudio.effects = new Set();
        WebAudio.context.onstatechange = function() { WebAudio.startMusicIfReady(); };
      }
      return WebAudio.context;
    },
    // The context that decodes: the real one once made, else an offline one.
    decoder: function() {
      if (WebAudio.context) return WebAudio.context;
      if (!WebAudio.offline) {
        const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
        if (!Offline) return WebAudio.ctx();
        WebAudio.offline = new Offline(1, 1, 48000);
      }
      return WebAudio.offline;
    },
    running: function() { const c = WebAudio.context; return !!c && c.state === 'running'; },
    // Music is wanted before any gesture: where the browser lets a silent media element
    // play, sound is allowed and the real context is made now.
    probeSound: function() {
      if (WebAudio.context || WebAudio.probing || typeof Audio === 'undefined') return;
      WebAudio.probing = true;
      const wav = 'data:audio/wav;base64,UklGRiwAAABXQVZFZm10IBAAAAABAAEAQB8AAEAfAAABAAgAZGF0YQgAAACAgICAgICAgA==';
      let played;
      try {
        played = new Audio(wav).play();
      } catch (e) {
        played = null;
      }
      if (!played || !played.then) { WebAudio.probing = false; return; }
      played.then(function() {
        WebAudio.probing = false;
        if (!WebAudio.context) WebAudio.ctx();
        WebAudio.startMusicIfReady();
      }, function() { WebAudio.probing = false; });
    },
    unlock: function() {
      const c = WebAudio.ctx();
      if (c && c.state !== 'running') c.resume().then(WebAudio.startMusicIfReady, function() {});
    },
    whenDecoded: function(path, callback) {
      if (WebAudio.buffers[path]) { callback(WebAudio.buffers[path]); return; }
      if (WebAudio.decoding[path]) WebAudio.decoding[path].push(callback);
    },
    startMusicIfReady: function() {
      const m = WebAudio.music;
      const buffer = m.path && WebAudio.buffers[m.path];
      if (m.state === 'playing' && buffer && !WebAudio.context) WebAudio.probeSound();
      if (m.state !== 'playing' || m.source || !buffer || !WebAudio.running()) return;
      const c = WebAudio.context;
      const source = c.createBufferSource();
      source.buffer = buffer;
      source.loop = m.loop;
      source.connect(c.destination);
      const offset = m.loop ? m.offset % buffer.duration : Math.min(m.offset, buffer.duration);
      source.onended = function() {
        WebAudio.forgetMusicSource(source);
        if (m.source === source) { m.source = null; if (!m.loop) { m.state = 'stopped'; m.offset = 0; } }
      };
      source.start(0, offset);
      WebAudio.musicSources.push({ source: source, path: m.path, loop: m.loop });
      m.source = source;
      m.startedAt = c.currentTime - offset;
    },
    stopMusicSource: function() {
      const m = WebAudio.music;
      if (!m.source) return;
      const source = m.source;
      m.source = null;
      try { source.stop(); } catch (e) {}
      source.disconnect();
      WebAudio.forgetMusicSource(source);
    },
    forgetMusicSource: function(source) {
      WebAudio.musicSources = WebAudio.musicSources.filter(function(s) { return s.source !== source; });
    },
    // What sounds now, for tests (page.js: hiddenTen.audio()): the context's state
    // ('none' until sound can play: before the first gesture, where one is needed),
    // the music sources playing, the effect voices playing and the paths decoded so
    // far. Reads only.
    sounding: function() {
      return {
        context: WebAudio.context ? WebAudio.context.state : 'none',
        music: WebAudio.musicSources.map(function(s) { return { path: s.path, loop: s.loop }; }),
        effects: WebAudio.effects ? WebAudio.effects.size : 0,
        decoded: Object.keys(WebAudio.buffers),
      };
    },
    // One effect voice from `offset` seconds in; kept in `effects` until it ends.
    startVoice: function(voice, offset) {
      const c = WebAudio.context;
      const source = c.createBufferSource();
      source.buffer = voice.buffer;
      source.playbackRate.value = voice.pitch;
      let node = source;
      if (c.createStereoPanner) {
        const panner = c.createStereoPanner();
        panner.pan.value = Math.max(-1, Math.min(1, voice.pan));
        node.connect(panner);
        node = panner;
      }
      const gain = c.createGain();
      gain.gain.value = Math.max(0, voice.gain);
      node.connect(gain);
      gain.connect(c.destination);
      voice.source = source;
      voice.offset = offset;
      voice.startedAt = c.currentTime;
      source.onended = function() { if (voice.source === source) WebAudio.effects.delete(voice); };
      source.start(0, offset);
      WebAudio.effects.add(voice);
    },
    // Decodes a sound file's bytes (an ArrayBuffer of its own) once per path.
    decodeBytes: function(path, data) {
      const c = WebAudio.decoder();
      if (!c || WebAudio.buffers[path] || WebAudio.decoding[path]) return;
      WebAudio.decoding[path] = [];
      const done = function(buffer) {
        const waiting = WebAudio.decoding[path];
        delete WebAudio.decoding[path];
        WebAudio.buffers[path] = buffer;
        waiting.forEach(function(callback) { callback(buffer); });
        WebAudio.startMusicIfReady();
      };
      const fail = function(error) {
        delete WebAudio.decoding[path];
        WebAudio.failed[path] = true;
        console.warn('[audio] sound ' + path + ': the browser can\'t decode it (' + error + ')');
      };
      // The promise form where there is one; older WebKit has only the callbacks.
      const promise = c.decodeAudioData(data, done, fail);
      if (promise && promise.catch) promise.catch(function() {});
    },
    stopVoice: function(voice) {
      const source = voice.source;
      voice.source = null;
      try { source.stop(); } catch (e) {}
      source.disconnect();
    },
  },

  web_audio_load__deps: ['$WebAudio'],
  web_audio_load: function(path, bytes, length) {
    WebAudio.decodeBytes(UTF8ToString(path), HEAPU8.slice(bytes, bytes + length).buffer);
  },

  // The sound file at `path` straight from the page's file system (one copy, no file
  // calls through wasm): 1, or 0 when there is no such file there (the caller reads it
  // its own way and reports why).
  web_audio_load_file__deps: ['$WebAudio', '$FS'],
  web_audio_load_file: function(path) {
    const lookup = FS.analyzePath(UTF8ToString(path));
    const node = lookup.exists ? lookup.object : null;
    if (!node || !(node.contents instanceof Uint8Array)) return 0;
    WebAudio.decodeBytes(UTF8ToString(path), node.contents.slice(0, node.usedBytes).buffer);
    return 1;
  },

  web_audio_play_music__deps: ['$WebAudio'],
  web_audio_play_music: function(path, loop) {
    WebAudio.stopMusicSource();
    const m = WebAudio.music;
    m.path = UTF8ToString(path);
    m.loop = !!loop;
    m.state = 'playing';
    m.offset = 0;
    WebAudio.startMusicIfReady();
  },

  web_audio_stop_music__deps: ['$WebAudio'],
  web_audio_stop_music: function() {
    WebAudio.stopMusicSource();
    WebAudio.music.state = 'stopped';
    WebAudio.music.offset = 0;
  },

  web_audio_pause_music__deps: ['$WebAudio'],
  web_audio_pause_music: function() {
    const m = WebAudio.music;
    if (m.state !== 'playing') return;
    if (m.source) m.offset = WebAudio.context.currentTime - m.startedAt;
    WebAudio.stopMusicSource();
    m.state = 'paused';
  },

  web_audio_resume_music__deps: ['$WebAudio'],
  web_audio_resume_music: function() {
    const m = WebAudio.music;
    if (m.state !== 'paused') return;
    m.state = 'playing';
    WebAudio.startMusicIfReady();
  },

  web_audio_play_effect__deps: ['$WebAudio'],
  web_audio_play_effect: function(path, pitch, pan, gain) {
    path = UTF8ToString(path);
    if (!WebAudio.running()) return;
    const asked = WebAudio.context.currentTime;
    WebAudio.whenDecoded(path, function(buffer) {
      // A sound whose decoding took long is no longer wanted.
      if (!WebAudio.running() || WebAudio.context.currentTime - asked > 0.25) return;
      WebAudio.startVoice({ buffer: buffer, pitch: pitch, pan: pan, gain: gain }, 0);
    });
  },

  web_audio_stop_all_effects__deps: ['$WebAudio'],
  web_audio_stop_all_effects: function() {
    if (!WebAudio.effects) return;
    WebAudio.effects.forEach(WebAudio.stopVoice);
    WebAudio.effects.clear();
    WebAudio.pausedEffects = [];
  },

  web_audio_pause_all_effects__deps: ['$WebAudio'],
  web_audio_pause_all_effects: function() {
    if (!WebAudio.effects) return;
    const now = WebAudio.context ? WebAudio.context.currentTime : 0;
    WebAudio.effects.forEach(function(voice) {
      voice.offset += (now - voice.startedAt) * voice.pitch;
      WebAudio.stopVoice(voice);
      if (voice.offset < voice.buffer.duration) WebAudio.pausedEffects.push(voice);
    });
    WebAudio.effects.clear();
  },

  web_audio_resume_all_effects__deps: ['$WebAudio'],
  web_audio_resume_all_effects: function() {
    const paused = WebAudio.pausedEffects;
    WebAudio.pausedEffects = [];
    if (!WebAudio.running()) return;
    paused.forEach(function(voice) { WebAudio.startVoice(voice, voice.offset); });
  },
});
