#include "PngHeader.h"

#include <algorithm>
#include <cstdint>

#include "engine/Files.h"

namespace engine {

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

bool readPngSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (count == 0) {
        error = "empty file";
        return false;
    }
    if (count < 8 || !std::equal(signature, signature + 8, head)) {
        error = "not a PNG file";
        return false;
    }
    if (count < 24) {
        error = "truncated PNG header";
        return false;
    }
    if (!std::equal(head + 12, head + 16, "IHDR")) {
        error = "PNG without an IHDR header";
        return false;
    }
    const std::uint32_t w = bigEndian32(head + 16), h = bigEndian32(head + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        error = "PNG with an invalid size";
        return false;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        error = "PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, over the limit of " +
                std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
        return false;
    }
    size = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

bool readPngFileSize(Files& files, const std::string& path, PngSize& size, std::string& error) {
    std::string head, why;
    if (files.read(path, head, why, 24) != Files::Status::Ok) {
        error = "cannot open " + path + ": " + why;
        return false;
    }
    return readPngSize(reinterpret_cast<const unsigned char*>(head.data()), head.size(), size, error);
}

}  // namespace engine
