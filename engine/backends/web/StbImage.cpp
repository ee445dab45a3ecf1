/*
 * Converts between PNG bytes and RGBA pixels wholly in memory, through the stb libraries whose
 * function bodies are compiled here. The two IMPLEMENTATION macros must therefore not be defined
 * in another source file, or the linker would find the functions twice.
 */
#include "StbImage.h"

#include "PngHeader.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine {

bool decodePng(const std::string& bytes, StbPicture& picture, std::string& error) {
    // The header first, as every backend reads it: a huge claimed size is refused
    // before anything is allocated.
    PngSize size;
    if (!readPngSize(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), size, error)) return false;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("damaged PNG (") + stbi_failure_reason() + ")";
        return false;
    }
    picture.width = w;
    picture.height = h;
    // Copied so that stb's buffer can be freed at once.
    picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool encodePng(const std::vector<std::uint8_t>& rgba, int width, int height, std::string& png, std::string& error) {
    png.clear();
    // Captures nothing, so it converts to the plain function pointer stb takes; the output string
    // travels as `context`.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        error = "the PNG can't be written";
        return false;
    }
    return true;
}

}  // namespace engine
