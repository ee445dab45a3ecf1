/*
 * Checks a frame's width and height against the engine's limits and answers in words; an empty
 * string means the size is accepted.
 */
#include "engine/FrameSize.h"

namespace engine {

std::string frameSizeProblem(long long width, long long height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width < 1 || height < 1) return size + " is no frame (each side at least 1)";
    // Sides are tested first, so oversized ones never reach the multiplication.
    if (width > kMaxFrameSide || height > kMaxFrameSide || width * height > kMaxFramePixels)
        return size + " is beyond the largest frame (" + std::to_string(kMaxFrameSide) + " on a side, " +
               std::to_string(kMaxFramePixels) + " pixels in all)";
    return {};
}

}  // namespace engine
