#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class AssetPaths;
class Backend;
class Texture;

// A loaded picture: the backend's texture and its size in pixels (= design units).
struct Picture {
    std::string name;
    std::shared_ptr<Texture> texture;  // null when the file could not be loaded
    Size size{};
};

// Loads each picture file once and shares it. A file that cannot be loaded logs one
// line naming it and why, and yields a picture of size 0 that draws nothing.
class PictureCache {
public:
    PictureCache(Backend& backend, const AssetPaths& paths);

    std::shared_ptr<const Picture> get(const std::string& name);
    // Pictures a scene shows only some time after it starts (a popup, an animation's
    // frames), loaded now where the backend's pixels come later, so they are in by the
    // time they show and never draw empty; held by what this returns, and released
    // with it. Where pictures decode at once, nothing: each loads at its first use.
    std::vector<std::shared_ptr<const Picture>> loadAhead(const std::vector<std::string>& names);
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
    Backend& backend_;
    const AssetPaths& paths_;
    std::unordered_map<std::string, std::shared_ptr<const Picture>> cache_;
    std::size_t loads_ = 0;
};

}  // namespace engine
