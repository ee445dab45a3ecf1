#pragma once
#include <SDL_mixer.h>

#include <string>
#include <unordered_map>

namespace engine {

class Files;

// Music and effects through SDL_mixer, their files read through `files`. Without an
// audio device every call is a no-op. Music and effects are loaded once per path and
// kept, so stopping keeps the data.
class SdlAudio {
public:
    explicit SdlAudio(Files& files) : files_(files) {}
    ~SdlAudio() { close(); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the default device; false (silent from then on) when there is none.
    bool open();
    bool available() const { return open_; }
    // Frees what was loaded and closes the device (before SDL shuts down).
    void close();
    // Stops every sound at once and frees what was loaded, but leaves the device open
    // for the process's end to close: closing it waits for SDL's mixing thread to drain
    // its buffers (some 25 ms). Only for a process that ends right after.
    void silenceForExit();

    void playMusic(const std::string& path, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void playEffect(const std::string& path, float pitch, float pan, float gain);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();

private:
    struct Music {
        std::string bytes;  // the file; SDL_mixer reads it while the music plays
        Mix_Music* music = nullptr;
    };
    Files& files_;
    bool open_ = false;
    bool warnedPitch_ = false;
    std::unordered_map<std::string, Music> music_;
    std::unordered_map<std::string, Mix_Chunk*> effects_;
};

}  // namespace engine
