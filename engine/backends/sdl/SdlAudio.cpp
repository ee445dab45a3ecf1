#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {

namespace {
constexpr int kChannels = 16;
}

void SdlAudio::silenceForExit() {
    if (!open_) return;
    open_ = false;
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (auto& [path, m] : music_)
        if (m.music) Mix_FreeMusic(m.music);
    for (auto& [path, chunk] : effects_)
        if (chunk) Mix_FreeChunk(chunk);
    music_.clear();
    effects_.clear();
}

void SdlAudio::close() {
    if (!open_) return;
    silenceForExit();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open() {
    // A WAV file shorter than its header says is damaged: refuse it (and say so) rather
    // than play the part that is there.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logDebug("audio", "no audio device (%s): running silent", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // 512 frames (11.6 ms) a buffer: a tap's sound starts sooner, and closing the
    // device, which waits for the mixing thread's current buffer, ends sooner.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 512) != 0) {
        logDebug("audio", "no audio device (%s): running silent", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    return true;
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
    if (!open_) return;
    auto it = music_.find(path);
    if (it == music_.end()) {
        // A file that fails is remembered as null: reported once, silent from then on.
        it = music_.emplace(path, Music{}).first;
        Music& m = it->second;
        std::string error;
        if (files_.read(path, m.bytes, error, Files::kWhole) != Files::Status::Ok) {
            logDebug("audio", "can't load music %s: %s", path.c_str(), error.c_str());
        } else {
            SDL_RWops* rw = SDL_RWFromConstMem(m.bytes.data(), static_cast<int>(m.bytes.size()));
            m.music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
            if (!m.music) logDebug("audio", "can't load music %s: %s", path.c_str(), Mix_GetError());
        }
        if (!m.music) m.bytes = std::string();
    }
    if (!it->second.music) return;
    // Mix_PlayMusic plays once for 1 and forever for -1.
    Mix_PlayMusic(it->second.music, loop ? -1 : 1);
}

void SdlAudio::stopMusic() {
    if (open_) Mix_HaltMusic();
}

void SdlAudio::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlAudio::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void SdlAudio::playEffect(const std::string& path, float pitch, float pan, float gain) {
    if (!open_) return;
    if (pitch != 1.0f && !warnedPitch_) {
        logDebug("audio", "pitch %f not supported; effects play at pitch 1.0", pitch);
        warnedPitch_ = true;
    }
    auto it = effects_.find(path);
    if (it == effects_.end()) {
        std::string bytes, error;
        Mix_Chunk* chunk = nullptr;
        if (files_.read(path, bytes, error, Files::kWhole) != Files::Status::Ok) {
            logDebug("audio", "can't load effect %s: %s", path.c_str(), error.c_str());
        } else {
            // Decoded at once: the bytes can go when it is loaded.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
            chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            if (!chunk) logDebug("audio", "can't load effect %s: %s", path.c_str(), Mix_GetError());
        }
        it = effects_.emplace(path, chunk).first;
    }
    if (!it->second) return;
    // Pick a free channel first so its volume and panning are set before it plays.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;  // all channels busy: drop the effect
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    pan = std::clamp(pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(channel, left, right);
    Mix_PlayChannel(channel, it->second, 0);
}

void SdlAudio::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SdlAudio::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlAudio::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

}  // namespace engine
