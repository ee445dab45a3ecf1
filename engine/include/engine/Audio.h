#pragma once
#include <string>

namespace engine {

class AssetPaths;
class Backend;
class Director;

// Background music and sound effects, by asset file name. Every call is recorded in
// its director's trace; the backend plays it.
class Audio {
public:
    Audio(Backend& backend, const AssetPaths& paths, Director& director);
    void playMusic(const std::string& file, bool loop);
    // Stops the music, keeping its data loaded.
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void playEffect(const std::string& file, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();

private:
    Backend& backend_;
    const AssetPaths& paths_;
    Director& director_;
};

}  // namespace engine
