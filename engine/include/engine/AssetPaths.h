#pragma once
#include <string>

namespace engine {

// Where the asset files are: turns a name the game uses ("Arial.ttf", "L1_bg.png")
// into the path the backend reads. An absolute name, or any name while no folder is
// set, is taken as it is.
class AssetPaths {
public:
    void setRoot(std::string root) { root_ = std::move(root); }
    const std::string& root() const { return root_; }
    std::string pathOf(const std::string& name) const;

private:
    std::string root_;
};

}  // namespace engine
