/*
 * Finds a picture's pixel dimensions from the first bytes of its file, decoding no pixels. The
 * file variants read a short head through Files and pass it to the matching byte parser;
 * readPictureSize picks the parser by the RIFF tag. Each parser checks the length before it
 * touches a field, then sends the raw numbers to checkedSize, which alone writes the result. On
 * failure the size keeps its old value and the error holds the reason.
 */
#include "PngHeader.h"

#include <algorithm>
#include <cstdint>

#include "engine/Files.h"

namespace engine {

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would
    // shift into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t littleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    // Starts from the last byte, the most significant, so the bytes 20 03 in hex give 0x0320, or
    // 800. The result has room for 4 bytes at most.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A size read from a header: refused when zero or over the limit.
bool checkedSize(const char* format, std::uint32_t w, std::uint32_t h, PngSize& size, std::string& error) {
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        error = std::string(format) + " with an invalid size";
        return false;
    }
    // The limit itself passes: 4096 is accepted, 4097 refused. Past this check both sides fit an
    // int, so the casts below lose nothing.
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        error = std::string(format) + " of " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, over the limit of " + std::to_string(kMaxPictureSide) + " x " +
                std::to_string(kMaxPictureSide);
        return false;
    }
    size = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

bool isRiff(const unsigned char* head, std::size_t count) { return count >= 4 && std::equal(head, head + 4, "RIFF"); }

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
    // The 8 signature bytes and the chunk's 4-byte length come first, so its type is at 12, the
    // width at 16 and the height at 20.
    if (!std::equal(head + 12, head + 16, "IHDR")) {
        error = "PNG without an IHDR header";
        return false;
    }
    return checkedSize("PNG", bigEndian32(head + 16), bigEndian32(head + 20), size, error);
}

bool readWebpSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error) {
    if (count == 0) {
        error = "empty file";
        return false;
    }
    // With 4 to 11 bytes the form name can't be checked yet, so a RIFF start that short is
    // reported as truncated, not as another format.
    if (!isRiff(head, count) || (count >= 12 && !std::equal(head + 8, head + 12, "WEBP"))) {
        error = "not a WebP file";
        return false;
    }
    // The first chunk after "WEBP": its four-letter name, its length, its data at 20.
    if (count < 20) {
        error = "truncated WebP header";
        return false;
    }
    const unsigned char* chunk = head + 12;
    const unsigned char* data = head + 20;
    const std::size_t have = count - 20;
    if (std::equal(chunk, chunk + 4, "VP8 ")) {
        // A key frame's tag (3 bytes, bit 0 clear), its start code, then 14-bit sides.
        if (have < 10) {
            error = "truncated WebP header";
            return false;
        }
        if ((data[0] & 1) != 0 || data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) {
            error = "WebP whose VP8 frame is not a key frame";
            return false;
        }
        // The top two bits of each 16-bit field are a scaling hint, not size, so the mask drops
        // them.
        return checkedSize("WebP", littleEndian(data + 6, 2) & 0x3FFF, littleEndian(data + 8, 2) & 0x3FFF, size, error);
    }
    if (std::equal(chunk, chunk + 4, "VP8L")) {
        // The signature byte 0x2F, then width - 1 and height - 1 in 14 bits each.
        if (have < 5) {
            error = "truncated WebP header";
            return false;
        }
        if (data[0] != 0x2F) {
            error = "WebP whose VP8L stream has no signature";
            return false;
        }
        const std::uint32_t bits = littleEndian(data + 1, 4);
        // For 800 x 600 the bits are 0x95C31F: the low 14 give 799, the next 14 give 599, and each
        // gets 1 added.
        return checkedSize("WebP", (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, size, error);
    }
    if (std::equal(chunk, chunk + 4, "VP8X")) {
        // Flags (4 bytes), then the canvas's width - 1 and height - 1 in 24 bits each.
        if (have < 10) {
            error = "truncated WebP header";
            return false;
        }
        return checkedSize("WebP", littleEndian(data + 4, 3) + 1, littleEndian(data + 7, 3) + 1, size, error);
    }
    error = "WebP without a VP8, VP8L or VP8X chunk";
    return false;
}

bool readPictureSize(const unsigned char* head, std::size_t count, PngSize& size, std::string& error) {
    if (isRiff(head, count)) return readWebpSize(head, count, size, error);
    if (!readPngSize(head, count, size, error)) {
        // Matches the exact text readPngSize sets, so the two strings must change together. Its
        // other errors, such as a truncated header, pass through as they are.
        if (error == "not a PNG file") error = "not a PNG or WebP file";
        return false;
    }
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

bool readPictureFileSize(Files& files, const std::string& path, PngSize& size, std::string& error) {
    std::string head, why;
    if (files.read(path, head, why, kPictureHeadBytes) != Files::Status::Ok) {
        error = "cannot open " + path + ": " + why;
        return false;
    }
    return readPictureSize(reinterpret_cast<const unsigned char*>(head.data()), head.size(), size, error);
}

}  // namespace engine
