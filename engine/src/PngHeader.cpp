#include "PngHeader.h"

#include <algorithm>
#include <cstdint>

#include "engine/Files.h"

namespace engine {

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t littleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// RIFF, its size, WEBP, then the first chunk: VP8 (lossy) has its frame's 14-bit
// sides after the start code, VP8L (lossless) packs sides less one in 14 bits each
// after its signature byte, VP8X (extended) gives the canvas's sides less one in 24
// bits each.
bool readWebpSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error) {
    if (count < kPictureHeadBytes) {
        error = "truncated WebP header";
        return false;
    }
    std::uint32_t w = 0, h = 0;
    const unsigned char* chunk = head + 12;
    const unsigned char* data = head + 20;
    if (std::equal(chunk, chunk + 4, "VP8 ") && data[3] == 0x9d && data[4] == 0x01 && data[5] == 0x2a) {
        w = littleEndian(data + 6, 2) & 0x3fff;
        h = littleEndian(data + 8, 2) & 0x3fff;
    } else if (std::equal(chunk, chunk + 4, "VP8L") && data[0] == 0x2f) {
        const std::uint32_t bits = littleEndian(data + 1, 4);
        w = (bits & 0x3fff) + 1;
        h = ((bits >> 14) & 0x3fff) + 1;
    } else if (std::equal(chunk, chunk + 4, "VP8X")) {
        w = littleEndian(data + 4, 3) + 1;
        h = littleEndian(data + 7, 3) + 1;
    } else {
        error = "WebP of an unknown kind";
        return false;
    }
    if (w == 0 || h == 0) {
        error = "WebP with an invalid size";
        return false;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        error = "WebP of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, over the limit of " +
                std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
        return false;
    }
    size = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

}  // namespace

bool readPictureSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error) {
    if (count >= 12 && std::equal(head, head + 4, "RIFF") && std::equal(head + 8, head + 12, "WEBP"))
        return readWebpSize(head, count, size, error);
    return readPngSize(head, count, size, error);
}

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
