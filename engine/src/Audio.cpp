#include "engine/Audio.h"

#include "engine/AssetPaths.h"
#include "engine/Backend.h"
#include "engine/Trace.h"

namespace engine {

namespace {
void traceSound(const char* event, const char* op, const std::string* file = nullptr, const bool* loop = nullptr) {
    if (!Trace::enabled()) return;
    Trace::event(event, [&](JsonWriter& json) {
        json.key("op").value(op);
        if (file != nullptr) json.key("file").value(*file);
        if (loop != nullptr) json.key("loop").value(*loop);
    });
}
}  // namespace

Audio::Audio(Backend& backend, const AssetPaths& paths) : backend_(backend), paths_(paths) {}

void Audio::playMusic(const std::string& file, bool loop) {
    traceSound("music", "play", &file, &loop);
    backend_.playMusic(paths_.pathOf(file), loop);
}

void Audio::stopMusic() {
    traceSound("music", "stop");
    backend_.stopMusic();
}

void Audio::pauseMusic() {
    traceSound("music", "pause");
    backend_.pauseMusic();
}

void Audio::resumeMusic() {
    traceSound("music", "resume");
    backend_.resumeMusic();
}

void Audio::playEffect(const std::string& file, float pitch, float pan, float gain) {
    traceSound("sound", "play", &file);
    backend_.playEffect(paths_.pathOf(file), pitch, pan, gain);
}

void Audio::stopAllEffects() {
    traceSound("sound", "stopAll");
    backend_.stopAllEffects();
}

void Audio::pauseAllEffects() {
    traceSound("sound", "pauseAll");
    backend_.pauseAllEffects();
}

void Audio::resumeAllEffects() {
    traceSound("sound", "resumeAll");
    backend_.resumeAllEffects();
}

}  // namespace engine
