// The particle property-list reader on arbitrary bytes: it either fails with a reason
// or yields a definition an effect can run: finite numbers within the bounds its header
// states, a bounded particle count.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ParticleEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto def = engine::parseParticleDefinition(xml, error);
    if (!def) {
        if (error.empty()) std::abort();
        return 0;
    }
    const float numbers[] = {def->duration,      def->emissionRate,  def->lifespan,    def->angle,
                             def->speed,         def->gravityX,      def->gravityY,    def->startSize,
                             def->finishSize,    def->rotationStart, def->rotationEnd, def->startColor[0],
                             def->finishColor[3]};
    for (float n : numbers)
        if (!std::isfinite(n)) std::abort();
    if (def->maxParticles < 0 || def->maxParticles > engine::kMaxParticles) std::abort();
    const float sizes[] = {def->startSize, def->startSizeVariance, def->finishSize, def->finishSizeVariance};
    for (float n : sizes)
        if (std::abs(n) > 1024) std::abort();
    const float speeds[] = {def->speed, def->speedVariance, def->gravityX, def->gravityY};
    for (float n : speeds)
        if (std::abs(n) > 10000) std::abort();
    if (std::abs(def->lifespan) > 3600 || std::abs(def->rotationEnd) > 36000) std::abort();
    return 0;
}
