#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A decoded picture: RGBA pixels, rows top first.
struct StbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// PNG bytes to RGBA through stb_image, at once; false with `error` set for a file
// that is not a PNG, is damaged, or is larger than kMaxPictureSide.
bool decodePng(const std::string& bytes, StbPicture& picture, std::string& error);
// RGBA pixels to PNG bytes through stb_image_write.
bool encodePng(const std::vector<std::uint8_t>& rgba, int width, int height, std::string& png, std::string& error);

}  // namespace engine
