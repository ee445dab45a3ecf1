#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A file's whole bytes; empty when it can't be read.
inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
