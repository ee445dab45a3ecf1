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

// The same from a file: reads its first 24 bytes through `files`.
bool readPngFileSize(Files& files, const std::string& path, PngSize& size, std::string& error);

// The bytes of a file's start that hold a PNG's or a WebP's size.
inline constexpr std::size_t kPictureHeadBytes = 30;

// The size a WebP file's header gives: the RIFF "WEBP" header and its first chunk,
// a lossy "VP8 " frame, a lossless "VP8L" stream or the extended "VP8X" canvas (30
// bytes are enough). False with `error` set as readPngSize.
bool readWebpSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error);

// A PNG's or a WebP's size, told apart by their signatures.
bool readPictureSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error);

// The same from a file: reads its first kPictureHeadBytes through `files`.
bool readPictureFileSize(Files& files, const std::string& path, PngSize& size, std::string& error);

}  // namespace engine
