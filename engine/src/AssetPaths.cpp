/*
 * Turns an asset name into a path under the root, leaving absolute names alone.
 */
#include "engine/AssetPaths.h"

namespace engine {

std::string AssetPaths::pathOf(const std::string& name) const {
    if (root_.empty() || name.empty() || name.front() == '/') return name;
    if (root_.back() == '/') return root_ + name;
    return root_ + "/" + name;
}

}  // namespace engine
