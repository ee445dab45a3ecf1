#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class AssetPaths;
class Backend;
class Texture;

// A loaded picture: the backend's texture and its size in design units (its pixels
// divided by the density of the set it came from).
struct Picture {
    std::string name;
    std::shared_ptr<Texture> texture;  // null when the file could not be loaded
    Size size{};
    int density = 1;  // texture pixels per design unit: 2 from the 2x set
};

// Loads each picture file once and shares it. A file that cannot be loaded logs one
// line naming it and why, and yields a picture of size 0 that draws nothing.
//
// Two sets: NAME (1x) and "2x/NAME", the same picture at twice the pixels each way.
// A picture loads from the 2x set where the backend offers it, the frame shows more
// than kDenseAbove device pixels per design unit and the 2x file is there; else from
// the 1x set, or from the 2x set all the same where only its file is there and the
// backend's folder holds one set (picturesOfOneSet). Its size in
// design units is the same either way. The set is chosen at each load, so a picture
// keeps its set while it is held.
class PictureCache {
public:
    PictureCache(Backend& backend, const AssetPaths& paths);

    // The frame's device pixels per design unit, asked at each load (none: 1).
    void setDevicePixelsPerUnit(std::function<float()> ratio) { devicePixelsPerUnit_ = std::move(ratio); }
    static constexpr float kDenseAbove = 1.25f;
    static std::string denseName(const std::string& name) { return "2x/" + name; }

    std::shared_ptr<const Picture> get(const std::string& name);
    // Pictures loaded ahead of their first use, held as long as the handle lives.
    struct Ahead {
        std::vector<std::string> names;                    // first needed first
        std::vector<std::shared_ptr<const Picture>> held;  // names[0 .. held.size()) loaded
    };
    // Pictures a scene shows only some time after it starts (a popup, an animation's
    // frames). Where the backend's pixels come later they are loaded ahead, a few each
    // frame from the next one on (loadSomeAhead), so that their pixels are in by the
    // time they show and they never draw empty, without adding to the frame that builds
    // the scene; they leave the cache with the handle. Where pixels come at once: null,
    // and each loads at its first use.
    std::shared_ptr<Ahead> loadAhead(const std::vector<std::string>& names);
    // Loads up to `count` of the pictures still waiting in the handles held, oldest
    // handle first. The director calls it once a frame, paused or not.
    void loadSomeAhead(std::size_t count = kAheadPerFrame);
    static constexpr std::size_t kAheadPerFrame = 4;
    // The sides of the full-screen picture `name`, shown beside it on screens wider
    // than the design: "NAME_sides.png" ("L1_bg.png": "L1_bg_sides.png"), the right
    // side, then the left. Null while there is no such file, which is looked for
    // again on the next call without a log line (a browser may still be fetching it).
    std::shared_ptr<const Picture> sides(const std::string& name);
    static std::string sidesName(const std::string& name);
    std::size_t loadCount() const { return loads_; }  // files actually read
    std::size_t size() const { return cache_.size(); }
    // Releases pictures nobody but the cache holds (the director calls it whenever a
    // scene is destroyed). Files that failed to load stay, so they are reported once.
    void releaseUnused();

private:
    bool exists(const std::string& name);
    bool wantsDense() const;

    Backend& backend_;
    const AssetPaths& paths_;
    std::unordered_map<std::string, std::shared_ptr<const Picture>> cache_;
    std::vector<std::weak_ptr<Ahead>> ahead_;
    std::size_t loads_ = 0;
    std::function<float()> devicePixelsPerUnit_;
};

}  // namespace engine
