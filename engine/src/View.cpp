/*
 * Derives the scale from design units to frame pixels, and the design size in effect, from the
 * frame, the design resolution and the policy.
 */
#include "engine/View.h"

#include <algorithm>
#include <cmath>

namespace engine {

void View::recompute() {
    if (design_.width <= 0 || design_.height <= 0 || frame_.width <= 0 || frame_.height <= 0) {
        // No design resolution yet: one design unit per pixel.
        effectiveDesign_ = frame_;
        scaleX_ = scaleY_ = 1;
        return;
    }
    const double fw = frame_.width, fh = frame_.height, dw = design_.width, dh = design_.height;
    // Keep overrides the chosen policy, so the whole design shows undistorted.
    switch (shape_ == PictureShape::Keep ? ResolutionPolicy::ShowAll : policy_) {
    case ResolutionPolicy::ExactFit:
        scaleX_ = static_cast<float>(fw / dw);
        scaleY_ = static_cast<float>(fh / dh);
        effectiveDesign_ = design_;
        break;
    case ResolutionPolicy::NoBorder:
        // A 1200x600 frame over a 400x300 design has ratios 3 and 2. The larger fills the frame
        // and crops the height; ShowAll takes 2 and leaves some width unused.
        scaleX_ = scaleY_ = static_cast<float>(std::max(fw / dw, fh / dh));
        effectiveDesign_ = design_;
        break;
    case ResolutionPolicy::ShowAll:
        scaleX_ = scaleY_ = static_cast<float>(std::min(fw / dw, fh / dh));
        effectiveDesign_ = design_;
        break;
    case ResolutionPolicy::FixedHeight:
        // frame width / scale, computed as fw * dh / fh so exact quotients stay exact.
        scaleX_ = scaleY_ = static_cast<float>(fh / dh);
        // Rounded up so the design still reaches the frame's edge: 1001x600 at design height 300
        // gives 500.5, hence 501.
        effectiveDesign_ = {static_cast<float>(std::ceil(fw * dh / fh)), design_.height};
        break;
    case ResolutionPolicy::FixedWidth:
        scaleX_ = scaleY_ = static_cast<float>(fw / dw);
        effectiveDesign_ = {design_.width, static_cast<float>(std::ceil(fh * dw / fw))};
        break;
    }
}

}  // namespace engine
