#include "engine/ParticleEffect.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Renderer.h"
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/PictureCache.h"
#include "engine/Readable.h"
#include "engine/Trace.h"

namespace engine {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// The game's own files are under 2 KB; the store has the same cap.
constexpr std::size_t kMaxParticleFileBytes = 1024 * 1024;

// How far a setting may go, either way. Beyond these an effect is no effect the game
// could show (a particle larger than the screen, one that leaves it in a frame), and
// the arithmetic of the emitter and of drawing overflows towards infinity.
constexpr float kMaxParticleSize = 1024;     // design units
constexpr float kMaxSpeed = 10000;           // units a second (and a second squared)
constexpr float kMaxSourceVariance = 10000;  // units
constexpr float kMaxLifespan = 3600;         // seconds
constexpr float kMaxAngle = 36000;           // degrees: a hundred turns
constexpr float kNoLimit = 3.4e38f;          // the float range: finite is enough
// The area all of an effect's particles can cover at once, in square design units:
// sixteen 1024 x 768 screens. Each particle is filled whole every frame, so this
// bounds the cost of drawing one effect (2,000 particles the size of the screen took
// half a second a frame in software).
constexpr double kMaxParticleCover = 16.0 * 1024 * 768;

struct NumericKey {
    float ParticleDefinition::*field;
    float limit;
};

// Where each numeric key of the file lands in the definition, and its bound.
std::unordered_map<std::string, NumericKey> numericKeys() {
    using D = ParticleDefinition;
    return {{"duration", {&D::duration, kNoLimit}},
            {"emissionRate", {&D::emissionRate, kNoLimit}},  // the emitter caps what one step emits
            {"particleLifespan", {&D::lifespan, kMaxLifespan}},
            {"particleLifespanVariance", {&D::lifespanVariance, kMaxLifespan}},
            {"angle", {&D::angle, kMaxAngle}},
            {"angleVariance", {&D::angleVariance, kMaxAngle}},
            {"speed", {&D::speed, kMaxSpeed}},
            {"speedVariance", {&D::speedVariance, kMaxSpeed}},
            {"gravityx", {&D::gravityX, kMaxSpeed}},
            {"gravityy", {&D::gravityY, kMaxSpeed}},
            {"sourcePositionVariancex", {&D::sourceVarianceX, kMaxSourceVariance}},
            {"sourcePositionVariancey", {&D::sourceVarianceY, kMaxSourceVariance}},
            {"startParticleSize", {&D::startSize, kMaxParticleSize}},
            {"startParticleSizeVariance", {&D::startSizeVariance, kMaxParticleSize}},
            {"finishParticleSize", {&D::finishSize, kMaxParticleSize}},
            {"finishParticleSizeVariance", {&D::finishSizeVariance, kMaxParticleSize}},
            {"rotationStart", {&D::rotationStart, kMaxAngle}},
            {"rotationStartVariance", {&D::rotationStartVariance, kMaxAngle}},
            {"rotationEnd", {&D::rotationEnd, kMaxAngle}},
            {"rotationEndVariance", {&D::rotationEndVariance, kMaxAngle}}};
}

std::string format(double value) {
    const ClassicNumbers classic;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A setting's number: decimal, '.' for the decimal point in every locale, blanks
// around it and one leading '+' allowed (as the files' writers put them).
bool readSetting(std::string_view text, double& number) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return parseNumber(text, number);
}

float* colourField(ParticleDefinition& d, const std::string& key) {
    static const char* const channels[] = {"Red", "Green", "Blue", "Alpha"};
    struct Group {
        const char* prefix;
        float* values;
    };
    const Group groups[] = {{"startColorVariance", d.startColorVariance},
                            {"finishColorVariance", d.finishColorVariance},
                            {"startColor", d.startColor},
                            {"finishColor", d.finishColor}};
    for (const Group& g : groups) {
        const std::size_t n = std::strlen(g.prefix);
        if (key.compare(0, n, g.prefix) != 0) continue;
        for (int c = 0; c < 4; ++c)
            if (key.compare(n, std::string::npos, channels[c]) == 0) return &g.values[c];
        return nullptr;
    }
    return nullptr;
}

// Seeds differ per effect and come from the director, so each run repeats exactly.
std::uint32_t nextSeed(Director* director) { return director ? director->nextParticleSeed() : 0x9E3779B9u; }

}  // namespace

std::optional<ParticleDefinition> parseParticleDefinition(const std::string& xml, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(xml.c_str());
    if (!parsed) {
        error = std::string("XML error at offset ") + std::to_string(parsed.offset) + ": " + parsed.description();
        return std::nullopt;
    }
    const pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) {
        error = "no <plist><dict> element";
        return std::nullopt;
    }
    // Keys missing from the file read as 0.
    ParticleDefinition def;
    std::fill(std::begin(def.startColor), std::end(def.startColor), 0.0f);
    std::fill(std::begin(def.finishColor), std::end(def.finishColor), 0.0f);
    static const auto numeric = numericKeys();

    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        const pugi::xml_node value = key.next_sibling();
        const std::string name = key.text().get();
        const std::string kind = value.name();
        if (!value || kind == "key") {
            error = "key \"" + readable(name) + "\" has no value";
            return std::nullopt;
        }
        if (name == "textureFileName") {
            def.textureFileName = value.text().get();
            continue;
        }
        if (kind != "real" && kind != "integer") continue;  // strings, booleans: not ours
        const std::string text = value.text().get();
        double number = 0;
        // An infinite or NaN setting would stall the emitter or poison every particle.
        if (!readSetting(text, number) || !std::isfinite(static_cast<float>(number))) {
            error = "key \"" + readable(name) + "\" has the non-number value \"" + readable(text) + "\"";
            return std::nullopt;
        }
        if (name == "maxParticles") {
            def.maxParticles = static_cast<int>(std::clamp(number, 0.0, static_cast<double>(kMaxParticles)));
        } else if (auto it = numeric.find(name); it != numeric.end()) {
            if (std::abs(number) > it->second.limit) {
                error = "key \"" + readable(name) + "\" is " + format(number) + ", beyond the limit of " +
                        format(it->second.limit);
                return std::nullopt;
            }
            def.*(it->second.field) = static_cast<float>(number);
        } else if (float* colour = colourField(def, name)) {
            *colour = static_cast<float>(number);  // clamped to 0..1 when particles are made
        }
    }
    // The largest a particle can be, at its start or its end.
    const double largest = std::max(
        {0.0f, def.startSize + std::abs(def.startSizeVariance), def.finishSize + std::abs(def.finishSizeVariance)});
    if (const double cover = def.maxParticles * largest * largest; cover > kMaxParticleCover) {
        error = std::to_string(def.maxParticles) + " particles of size " + format(largest) + " cover " + format(cover) +
                " square units, beyond the limit of " + format(kMaxParticleCover);
        return std::nullopt;
    }
    return def;
}

ParticleEffect::ParticleEffect(const std::string& definitionFile) : file_(definitionFile), rng_(nextSeed(director())) {
    setAnchor({0.5f, 0.5f});
    if (director() == nullptr) return;
    Director& owner = *director();
    const std::string path = owner.assets().pathOf(definitionFile);
    std::string text, error;
    // Read one byte past the limit: enough to tell an oversized file.
    if (owner.backend().files().read(path, text, error, kMaxParticleFileBytes + 1) != Files::Status::Ok) {
        if (owner.firstReport("particles " + path))
            logDebug("engine", "particles \"%s\": cannot open %s: %s", definitionFile.c_str(), path.c_str(),
                     error.c_str());
        return;
    }
    if (text.size() > kMaxParticleFileBytes) {
        if (owner.firstReport("particles " + path))
            logDebug("engine", "particles \"%s\": %s is larger than 1 MB", definitionFile.c_str(), path.c_str());
        return;
    }
    auto def = parseParticleDefinition(text, error);
    if (!def) {
        // Every effect made from the file would report it again.
        if (owner.firstReport("particles " + path))
            logDebug("engine", "particles \"%s\": %s", definitionFile.c_str(), error.c_str());
        return;
    }
    def_ = *def;
    if (!def_.textureFileName.empty()) texture_ = owner.pictures().get(def_.textureFileName);
    valid_ = true;
}

bool ParticleEffect::finished() const {
    if (!valid_) return true;
    return def_.duration >= 0 && elapsed_ >= def_.duration && particles_.empty();
}

void ParticleEffect::emit() {
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    auto vary = [&](float base, float variance) { return base + variance * dist(rng_); };
    Particle p{};
    p.x = vary(0, def_.sourceVarianceX);
    p.y = vary(0, def_.sourceVarianceY);
    p.life = std::max(0.0f, vary(def_.lifespan, def_.lifespanVariance));
    const float angle = vary(def_.angle, def_.angleVariance) * kDegToRad;
    const float speed = vary(def_.speed, def_.speedVariance);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.size0 = std::max(0.0f, vary(def_.startSize, def_.startSizeVariance));
    p.size1 = std::max(0.0f, vary(def_.finishSize, def_.finishSizeVariance));
    p.rot0 = vary(def_.rotationStart, def_.rotationStartVariance);
    p.rot1 = vary(def_.rotationEnd, def_.rotationEndVariance);
    for (int c = 0; c < 4; ++c) {
        p.c0[c] = std::clamp(vary(def_.startColor[c], def_.startColorVariance[c]), 0.0f, 1.0f);
        p.c1[c] = std::clamp(vary(def_.finishColor[c], def_.finishColorVariance[c]), 0.0f, 1.0f);
    }
    if (p.life > 0) particles_.push_back(p);
}

void ParticleEffect::update(Micros step) {
    if (!valid_ || step <= 0) return;
    const float dt = static_cast<float>(step) / 1e6f;

    // Age and move the live particles first, so new ones start at their source.
    for (Particle& p : particles_) {
        p.age += dt;
        p.vx += def_.gravityX * dt;
        p.vy += def_.gravityY * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

    const bool forever = def_.duration < 0;
    if (forever || elapsed_ < def_.duration) {
        float rate = def_.emissionRate;
        if (rate <= 0 && def_.lifespan > 0) rate = static_cast<float>(def_.maxParticles) / def_.lifespan;
        // Emit for the part of this step that lies inside the duration.
        const double active = forever ? dt : std::min<double>(dt, def_.duration - elapsed_);
        // More than the effect can hold in one step is never emitted, however high the
        // rate: the carry stays bounded and the loop below short.
        // The first particle comes in the effect's first step, not one emission interval
        // later: a slow emitter (the hint marker's rings) shows at once.
        const double first = (elapsed_ == 0 && rate > 0) ? 1.0 : 0.0;
        emitCarry_ = std::min(emitCarry_ + first + rate * active, static_cast<double>(def_.maxParticles) + 1.0);
        while (emitCarry_ >= 1.0) {
            emitCarry_ -= 1.0;
            if (particles_.size() < static_cast<std::size_t>(def_.maxParticles)) emit();
        }
    }
    elapsed_ += dt;
}

void ParticleEffect::draw(Renderer& renderer, const Affine& world, int opacity) {
    if (!valid_ || particles_.empty() || !texture_ || !texture_->texture) return;
    // The buffers only grow, to the most particles seen: a warm effect draws without
    // allocating.
    if (vertices_.size() < particles_.size() * 4) {
        vertices_.resize(particles_.size() * 4);
        indices_.resize(particles_.size() * 6);
    }
    Vertex* v = vertices_.data();
    int* index = indices_.data();
    const Color tint = color();
    // A 0..1 channel scaled to a byte, rounded half up as lround does (the value is
    // never negative, and a float plus one half is exact in double).
    const auto toByte = [](float value, int scale) {
        const float scaled = std::clamp(value, 0.0f, 1.0f) * static_cast<float>(scale);
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): exact here, as said above
        return static_cast<std::uint8_t>(static_cast<double>(scaled) + 0.5);
    };
    for (const Particle& p : particles_) {
        const float t = p.life > 0 ? std::min(1.0f, p.age / p.life) : 1.0f;
        const float half = (p.size0 + (p.size1 - p.size0) * t) / 2;
        if (half <= 0) continue;
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = p.c0[k] + (p.c1[k] - p.c0[k]) * t;
        const std::uint8_t a = toByte(c[3], opacity);
        if (a == 0) continue;
        const std::uint8_t r = toByte(c[0], tint.r), g = toByte(c[1], tint.g), b = toByte(c[2], tint.b);
        // Rotation is clockwise, in a y-up space. Corners in the effect's own space;
        // the renderer maps them to the window in one step.
        const float rad = (p.rot0 + (p.rot1 - p.rot0) * t) * kDegToRad;
        float cs = half, sn = 0;
        if (rad != 0) {
            cs = std::cos(rad) * half;
            sn = std::sin(rad) * half;
        }
        const int base = static_cast<int>(v - vertices_.data());
        *v++ = {p.x - cs - sn, p.y + sn - cs, r, g, b, a, 0, 1};
        *v++ = {p.x + cs - sn, p.y - sn - cs, r, g, b, a, 1, 1};
        *v++ = {p.x + cs + sn, p.y - sn + cs, r, g, b, a, 1, 0};
        *v++ = {p.x - cs + sn, p.y + sn + cs, r, g, b, a, 0, 0};
        for (int k : {0, 1, 2, 0, 2, 3}) *index++ = base + k;
    }
    renderer.drawTriangles(texture_->texture.get(), world, vertices_.data(), static_cast<int>(v - vertices_.data()),
                           indices_.data(), static_cast<int>(index - indices_.data()));
}

void ParticleEffect::traceFields(JsonWriter& json) const { json.key("particles").value(file_); }

}  // namespace engine
