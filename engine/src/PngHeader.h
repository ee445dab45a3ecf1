#pragma once
#include <cstddef>
#include <string>

namespace engine {

class Files;

// The largest picture side accepted, in pixels. The game's largest picture is
// 1024 x 768; four times that side leaves margin and caps one decoded picture at
// 64 MB, so a file whose header claims a huge size is refused before anything is
// allocated for its pixels.
inline constexpr int kMaxPictureSide = 4096;

struct PngSize {
    int width = 0;
    int height = 0;
};

// The size a PNG file's header gives, from the file's first bytes (24 are enough),
// decoding nothing. False with `error` set when they are not a PNG header, or the
// size is zero or over kMaxPictureSide.
bool readPngSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error);

// The size of a PNG or a WebP file (lossy, lossless or extended), from its first bytes
// (30 are enough), with the same refusals; the browser's copies of the pictures may
// be either under the game's PNG names.
constexpr std::size_t kPictureHeadBytes = 30;
bool readPictureSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error);

// The same from a file: reads its first 24 bytes through `files`.
bool readPngFileSize(Files& files, const std::string& path, PngSize& size, std::string& error);

}  // namespace engine
