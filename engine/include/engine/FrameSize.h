#pragma once
#include <string>

namespace engine {

// The largest frame the engine draws: 8192 pixels on a side and 33,554,432 pixels in
// all (8192 x 4096; an 8K UHD screen, 7680 x 4320, fits). A frame's pixels at that
// size are 128 MB, and a screenshot reads them back once more. Every size that comes
// from outside (--size, a recording's header, a script's resize, a browser's size
// parameter, a Java host's start) is checked against it before anything is made.
inline constexpr long long kMaxFrameSide = 8192;
inline constexpr long long kMaxFramePixels = 8192LL * 4096;

// Empty when a frame of width x height pixels may be made; otherwise why not, ready
// to end a message: "16384x16384 is beyond the largest frame (8192 on a side,
// 33554432 pixels in all)".
std::string frameSizeProblem(long long width, long long height);

}  // namespace engine
