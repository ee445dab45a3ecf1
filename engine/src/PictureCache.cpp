#include "engine/PictureCache.h"

#include "engine/AssetPaths.h"
#include "engine/Backend.h"
#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {

PictureCache::PictureCache(Backend& backend, const AssetPaths& paths) : backend_(backend), paths_(paths) {}

std::shared_ptr<const Picture> PictureCache::get(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;

    auto picture = std::make_shared<Picture>();
    picture->name = name;
    std::string error;
    // A browser page fetches one set, chosen at its start: its window may have shrunk
    // below the 2x set's frames since, and the 2x file serves.
    const bool dense = wantsDense() ? exists(denseName(name))
                                    : backend_.picturesOfOneSet() && !exists(name) && exists(denseName(name));
    if (dense) {
        picture->texture = backend_.loadPicture(paths_.pathOf(denseName(name)), error);
        picture->density = 2;
        if (picture->texture && (picture->texture->width % 2 != 0 || picture->texture->height % 2 != 0)) {
            error = "not twice a picture's size";
            picture->texture = nullptr;
        }
        if (!picture->texture) {
            logDebug("engine", "picture \"%s\": %s, the 1x picture instead", denseName(name).c_str(), error.c_str());
            picture->density = 1;
            error.clear();
        }
    }
    if (!picture->texture) picture->texture = backend_.loadPicture(paths_.pathOf(name), error);
    ++loads_;
    if (picture->texture) {
        const auto density = static_cast<float>(picture->density);
        picture->size = {static_cast<float>(picture->texture->width) / density,
                         static_cast<float>(picture->texture->height) / density};
    } else {
        // Kept in the cache as an empty picture so the failure is logged only once.
        logDebug("engine", "picture \"%s\": %s", name.c_str(), error.empty() ? "cannot be loaded" : error.c_str());
    }
    cache_.emplace(name, picture);
    return picture;
}

std::shared_ptr<PictureCache::Ahead> PictureCache::loadAhead(const std::vector<std::string>& names) {
    if (!backend_.picturesDecodeLater() || names.empty()) return nullptr;
    auto ahead = std::make_shared<Ahead>();
    ahead->names = names;
    ahead->held.reserve(ahead->names.size());
    ahead_.push_back(ahead);
    return ahead;
}

void PictureCache::loadSomeAhead(std::size_t count) {
    while (count > 0 && !ahead_.empty()) {
        const std::shared_ptr<Ahead> ahead = ahead_.front().lock();
        // Its scene gone, or all of it in.
        if (!ahead || ahead->held.size() == ahead->names.size()) {
            ahead_.erase(ahead_.begin());
            continue;
        }
        // A picture already in the cache costs nothing and doesn't count.
        const std::size_t before = loads_;
        ahead->held.push_back(get(ahead->names[ahead->held.size()]));
        if (loads_ != before) --count;
    }
}

std::string PictureCache::sidesName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t stem = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, stem) + "_sides" + name.substr(stem);
}

std::shared_ptr<const Picture> PictureCache::sides(const std::string& name) {
    const std::string file = sidesName(name);
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    if (!exists(file)) return nullptr;
    return get(file);
}

bool PictureCache::exists(const std::string& name) {
    std::string probe, error;
    return backend_.files().read(paths_.pathOf(name), probe, error, 1) != Files::Status::Missing;
}

bool PictureCache::wantsDense() const {
    return backend_.offersDensePictures() && devicePixelsPerUnit_ && devicePixelsPerUnit_() > kDenseAbove;
}

void PictureCache::releaseUnused() {
    // A file that failed holds no pixels; it stays so its failure is not logged again.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.use_count() == 1 && it->second->texture) it = cache_.erase(it);
        else ++it;
    }
}

}  // namespace engine
