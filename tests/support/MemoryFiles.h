#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Files.h"

// Game data held in memory under made-up paths, as a host without a file system
// holds it; notes every path asked for.
class MemoryFiles : public engine::Files {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;

    // Copies a real asset's bytes in under `folder`.
    void addAsset(const std::string& folder, const std::string& name) {
        std::ifstream in(std::string(HIDDEN_TEN_ASSET_DIR) + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files[folder + "/" + name] = s.str();
    }

    Status read(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes) override {
        asked.push_back(path);
        bytes.clear();
        const auto it = files.find(path);
        if (it == files.end()) {
            error = "not in the bundle";
            return Status::Missing;
        }
        bytes = it->second.substr(0, maxBytes);
        return Status::Ok;
    }
};
