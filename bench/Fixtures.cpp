/*
 * Runs the real game offscreen and drives it with frames and taps, so that benchmarks can measure
 * a level in play. The host draws through DrawRecorder, which names textures as they are made and
 * forwards each call to SDL. The free functions take any director and reach the level through its
 * running scene.
 */
#include "Fixtures.h"

#include "engine/Log.h"
#include "engine/ParticleEffect.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "scenes/level/LevelLayer.h"

namespace bench {

// --- DrawRecorder -----------------------------------------------------------------------

std::shared_ptr<engine::Texture> DrawRecorder::loadPicture(const std::string& path, std::string& error) {
    auto texture = inner_.loadPicture(path, error);
    // Named even while not recording, since a texture made earlier can be drawn in a recorded
    // frame. The key is an address, so a new texture at a reused address replaces the old name.
    if (texture) names_[texture.get()] = "picture\n" + path;
    return texture;
}

std::shared_ptr<engine::Texture> DrawRecorder::renderText(const std::string& fontPath, int size,
                                                          const std::string& text, std::string& error, float scale) {
    auto texture = inner_.renderText(fontPath, size, text, error, scale);
    if (texture) names_[texture.get()] = "text\n" + fontPath + "\n" + std::to_string(size) + "\n" + text;
    return texture;
}

void DrawRecorder::drawTriangles(const engine::Texture* texture, const engine::Vertex* vertices, int vertexCount,
                                 const int* indices, int indexCount) {
    if (recording_) {
        Draw d;
        // at() throws for a texture that this recorder did not make.
        if (texture) d.texture = names_.at(texture);
        d.vertices.assign(vertices, vertices + vertexCount);
        d.indices.assign(indices, indices + indexCount);
        draws_.push_back(std::move(d));
    }
    inner_.drawTriangles(texture, vertices, vertexCount, indices, indexCount);
}

// --- SdlRun -------------------------------------------------------------------------------

SdlRun::SdlRun(engine::Size frame) {
    engine::setLogQuiet(true);
    engine::SdlBackend::Options o;
    o.mode = engine::SdlBackend::Mode::Offscreen;
    o.size = frame;
    o.audio = false;
    sdl_ = std::make_unique<engine::SdlBackend>(o);
    recorder_ = std::make_unique<DrawRecorder>(*sdl_);
    // After a failure here host_ stays null, so callers must check ok() before using director(),
    // frames() or tapWorld().
    if (!sdl_->start(error_) || !sdl_->openSurface(error_)) return;
    host_ = std::make_unique<GameHost>();
    GameHost::Setup setup;
    setup.assetRoot = HIDDEN_TEN_ASSET_DIR;
    ok_ = host_->bringUp(*recorder_, setup, error_);
}

SdlRun::~SdlRun() {
    // Scenes and pictures go before the renderer they were made on.
    host_.reset();
    recorder_.reset();
    sdl_.reset();
}

void SdlRun::frames(int n) {
    for (int i = 0; i < n; ++i) host_->frame(engine::kFrameStep60Hz);
}

void SdlRun::tapWorld(engine::Vec2 world) {
    const engine::Vec2 w = director().worldToWindow(world);
    host_->apply({engine::InputEvent::Type::TouchDown, w.x, w.y});
    // Press and release fall in separate frames, so each tap moves the game on by two frames.
    frames(1);
    host_->apply({engine::InputEvent::Type::TouchUp, w.x, w.y});
    frames(1);
}

// --- the level in mid-play ---------------------------------------------------------------------

LevelLayer* runningLevel(engine::Director& director) {
    engine::Scene* scene = director.runningScene();
    return scene ? scene->layerAs<LevelLayer>() : nullptr;
}

void sweep(engine::Director& director) {
    director.scheduler().update(0);
    director.actions().update(0);
}

namespace {

template <class F>
void forEachEffect(engine::Node* node, F&& f) {
    for (engine::Node* child : node->childrenInDrawOrder()) {
        if (auto* effect = dynamic_cast<engine::ParticleEffect*>(child)) f(*effect);
        // f is passed on as an lvalue, not forwarded, because the same callable serves the whole
        // tree.
        forEachEffect(child, f);
    }
}

}  // namespace

int liveEffects(engine::Director& director) {
    int n = 0;
    if (engine::Scene* scene = director.runningScene())
        forEachEffect(scene, [&](engine::ParticleEffect& e) { n += e.finished() ? 0 : 1; });
    return n;
}

std::vector<engine::Vec2> blankPoints(LevelLayer& layer, int count) {
    std::vector<engine::Vec2> points;
    const engine::Size vs = layer.director()->visibleSize();
    // With a visible width of 1366, a row tries x = 40, 137 and so on to 1301, 14 points, so
    // fifteen need a second row. Fewer than count come back if the grid runs out.
    for (float y = 200; y < 700 && static_cast<int>(points.size()) < count; y += 37) {
        for (float x = 40; x < vs.width - 40 && static_cast<int>(points.size()) < count; x += 97) {
            bool covered = false;
            for (const engine::Sprite* o : layer.objectSprites) covered = covered || o->boundingBox().contains({x, y});
            if (!covered) points.push_back({x, y});
        }
    }
    return points;
}

// Live effects are recounted before each addition, so only the shortfall is made. The limit of 4 *
// count tries, 40 for a count of 10, ends the loop even if new effects don't stay alive.
void topUpEffects(engine::Director& director, int count) {
    LevelLayer* layer = runningLevel(director);
    if (!layer) return;
    // In turn, a star in the picture and a tick on a first-group thumbnail, as finds make.
    for (int k = 0; liveEffects(director) < count && k < 4 * count; ++k) {
        const bool star = k % 2 == 0;
        auto effect = engine::ParticleEffect::create(star ? "Star.plist" : "right2.plist");
        // Stars have even k, so x steps through 200, 420, 640, 860 and 1080. Odd k gives
        // thumbnails 1, 3, 0, 2, 4, so all five are used.
        effect->setPosition(star ? engine::Vec2{200.0f + 110.0f * static_cast<float>(k % 10), 420.0f}
                                 : layer->thumbSprites[k % 5]->position());
        layer->addChild(std::move(effect), star ? 5 : 2);
    }
}

}  // namespace bench
