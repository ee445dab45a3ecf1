#pragma once
#include <string>

#include "engine/Geometry.h"

namespace engine {

// Resolution policies; the values are the ones game code passes.
enum class ResolutionPolicy { ExactFit = 0, NoBorder = 1, ShowAll = 2, FixedHeight = 3, FixedWidth = 4 };

// How the host shows the design, whatever policy the game asks for. Stretch follows
// the game's policy (fixed height widens the design to the frame, so on a 19.5:9
// phone every picture stretches 1.63 times sideways). Keep shows the design size
// whole and undistorted, scaled to fit, with bars at the sides of a wider frame (above
// and below a taller one), where the director shows the sides of the scene's backdrop;
// touches in the bars fall outside the design.
enum class PictureShape { Stretch, Keep };

// Colour, depth and stencil sizes of the drawing surface.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The drawing surface as the game sees it: a name, a frame size in pixels and the
// design resolution mapped onto it.
class View {
public:
    View(std::string name, Size frame, PictureShape shape = PictureShape::Stretch)
        : name_(std::move(name)), frame_(frame), shape_(shape) {
        recompute();
    }
    const std::string& name() const { return name_; }
    void setFrameSize(Size frame) {
        frame_ = frame;
        recompute();
    }
    Size frameSize() const { return frame_; }
    void setDesignResolution(float width, float height, ResolutionPolicy policy) {
        design_ = {width, height};
        policy_ = policy;
        recompute();
    }
    void setPictureShape(PictureShape shape) {
        shape_ = shape;
        recompute();
    }
    PictureShape pictureShape() const { return shape_; }
    // Fixed height: scale = frame height / design height on both axes; design width =
    // ceil(frame width / scale). The visible size is the resulting design size and the
    // visible origin (0, 0). With PictureShape::Keep every policy works as ShowAll:
    // the visible size is the design size.
    Size designSize() const { return effectiveDesign_; }
    Size visibleSize() const { return effectiveDesign_; }
    Vec2 visibleOrigin() const { return {0, 0}; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    ResolutionPolicy policy() const { return policy_; }  // as the game asked

private:
    void recompute();  // View.cpp
    std::string name_;
    Size frame_{};
    Size design_{};
    Size effectiveDesign_{};
    float scaleX_ = 1, scaleY_ = 1;
    ResolutionPolicy policy_ = ResolutionPolicy::FixedHeight;
    PictureShape shape_ = PictureShape::Stretch;
};

}  // namespace engine
