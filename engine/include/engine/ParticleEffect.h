#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/Node.h"

namespace engine {

struct Picture;

// Emitter settings read from an XML property-list file (keys as in the asset files:
// textureFileName, maxParticles, duration, emissionRate, particleLifespan, angle,
// speed, gravityx, sourcePositionVariancex, startParticleSize, startColorRed, ...;
// each "X" with an "XVariance" partner). A duration of -1 runs forever.
struct ParticleDefinition {
    std::string textureFileName;
    int maxParticles = 0;
    float duration = 0, emissionRate = 0;
    float lifespan = 0, lifespanVariance = 0;
    float angle = 0, angleVariance = 0;
    float speed = 0, speedVariance = 0;
    float gravityX = 0, gravityY = 0;
    float sourceVarianceX = 0, sourceVarianceY = 0;
    float startSize = 0, startSizeVariance = 0, finishSize = 0, finishSizeVariance = 0;
    float rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    float startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
    float finishColor[4] = {1, 1, 1, 0}, finishColorVariance[4] = {0, 0, 0, 0};
};

// The most particles one effect keeps alive; a file asking for more gets this many.
inline constexpr int kMaxParticles = 10000;

// Parses a property-list text; on failure returns nullopt and sets `error`. Numbers
// must be finite and within bounds (sizes up to 1024 units, speeds and gravity up to
// 10,000, lifespans up to an hour, angles up to 36,000 degrees), and all particles
// at their largest may cover at most sixteen 1024 x 768 screens.
std::optional<ParticleDefinition> parseParticleDefinition(const std::string& xml, std::string& error);

// A particle effect. Emits while running and the director is not paused; a finished
// effect draws nothing but stays where it was put. A file that cannot be read or
// parsed logs one line naming it and why, and the effect draws nothing. Randomness is
// seeded by the director (one seed per effect, afresh with each director), so runs
// repeat exactly.
class ParticleEffect : public Node {
public:
    explicit ParticleEffect(const std::string& definitionFile);
    static std::unique_ptr<ParticleEffect> create(const std::string& definitionFile) {
        return std::make_unique<ParticleEffect>(definitionFile);
    }
    const std::string& definitionFile() const { return file_; }
    bool valid() const { return valid_; }
    bool finished() const;
    std::size_t liveParticles() const { return particles_.size(); }

    void update(Micros step) override;
    void draw(Renderer& renderer, const Affine& world, int opacity) override;
    void traceFields(JsonWriter& json) const override;

private:
    struct Particle {
        float x, y, vx, vy, life, age, size0, size1, rot0, rot1;
        float c0[4], c1[4];
    };
    void emit();
    std::string file_;
    bool valid_ = false;
    ParticleDefinition def_;
    std::shared_ptr<const Picture> texture_;
    std::vector<Particle> particles_;
    std::vector<Vertex> vertices_;  // drawing buffers, reused every frame
    std::vector<int> indices_;
    std::mt19937 rng_;
    double elapsed_ = 0, emitCarry_ = 0;
};

}  // namespace engine
