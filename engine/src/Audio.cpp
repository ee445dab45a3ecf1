/*
 * Traces each sound request, then hands it to the backend, with file names resolved through the
 * asset paths on the way. The trace gets the name as the caller gave it, the backend the resolved
 * path. Nothing is remembered here about what is playing.
 */
#include "engine/Audio.h"

#include "engine/AssetPaths.h"
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Trace.h"

namespace engine {

namespace {
// A null `file` or `loop` leaves its key out of the event. The pointer is tested, not the value,
// so a `loop` of false is still written.
void traceSound(Director& director, const char* event, const char* op, const std::string* file = nullptr,
                const bool* loop = nullptr) {
    if (!director.tracing()) return;
    director.traceEvent(event, [&](JsonWriter& json) {
        json.key("op").value(op);
        if (file != nullptr) json.key("file").value(*file);
        if (loop != nullptr) json.key("loop").value(*loop);
    });
}
}  // namespace

Audio::Audio(Backend& backend, const AssetPaths& paths, Director& director)
    : backend_(backend), paths_(paths), director_(director) {}

void Audio::playMusic(const std::string& file, bool loop) {
    traceSound(director_, "music", "play", &file, &loop);
    backend_.playMusic(paths_.pathOf(file), loop);
}

void Audio::stopMusic() {
    traceSound(director_, "music", "stop");
    backend_.stopMusic();
}

void Audio::pauseMusic() {
    traceSound(director_, "music", "pause");
    backend_.pauseMusic();
}

void Audio::resumeMusic() {
    traceSound(director_, "music", "resume");
    backend_.resumeMusic();
}

void Audio::playEffect(const std::string& file, float pitch, float pan, float gain) {
    // Pitch, pan and gain go only to the backend, not into the trace.
    traceSound(director_, "sound", "play", &file);
    backend_.playEffect(paths_.pathOf(file), pitch, pan, gain);
}

void Audio::stopAllEffects() {
    traceSound(director_, "sound", "stopAll");
    backend_.stopAllEffects();
}

void Audio::pauseAllEffects() {
    traceSound(director_, "sound", "pauseAll");
    backend_.pauseAllEffects();
}

void Audio::resumeAllEffects() {
    traceSound(director_, "sound", "resumeAll");
    backend_.resumeAllEffects();
}

}  // namespace engine
