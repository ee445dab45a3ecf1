// Benchmarks over SDL's software renderer offscreen at 1366 x 768: drawing a level
// frame in mid-play against plain SDL calls drawing the same quads, building a level
// scene with the picture cache warm and cold, and resident memory over scene changes.
//
// One director and SDL renderer serve the whole process, made once, so the benchmarks
// share one SdlRun and each sets up the scene it needs.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "Fixtures.h"
#include "app/Globals.h"
#include "engine/PictureCache.h"
#include "engine/Scene.h"
#include "scenes/level/LevelLayer.h"
#include "scenes/level/content/LevelContent.h"
#include "scenes/menu/HelloWorld.h"
#include "scenes/menu/Level_Screen.h"

namespace {

constexpr engine::Size kFrame{1366, 768};

bench::SdlRun& sdlRun() {
    static bench::SdlRun run(kFrame);
    return run;
}

// Skips the benchmark with `error` unless `ok`.
bool ready(benchmark::State& state, bool ok, const std::string& error) {
    if (!ok) state.SkipWithError(error.c_str());
    return ok;
}

// Draws a recorded list of draw calls with plain SDL calls on its own software
// renderer and surface: whole pictures on upright rectangles through SDL_RenderCopyF
// with colour and alpha modulation (unblended for pictures without an alpha channel
// at full opacity, and a large one drawn at another size, the background, scaled
// once to that size, as any SDL program would), everything else through
// SDL_RenderGeometry. The textures are loaded from the same files, the same way.
class PlainSdl {
public:
    explicit PlainSdl(engine::Size frame) {
        // The SDL backend lays text out itself; this peer uses SDL_ttf, as any SDL program would.
        ttf_ = TTF_Init() == 0;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(frame.width), static_cast<int>(frame.height), 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    ~PlainSdl() {
        for (auto& [name, texture] : textures_)
            if (texture) SDL_DestroyTexture(texture);
        for (auto& [key, texture] : scaled_)
            if (texture) SDL_DestroyTexture(texture);
        for (auto& [key, font] : fonts_) TTF_CloseFont(font);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        if (ttf_) TTF_Quit();
    }
    PlainSdl(const PlainSdl&) = delete;
    PlainSdl& operator=(const PlainSdl&) = delete;
    bool ok() const { return renderer_ != nullptr && ttf_; }

    // False when a texture can't be made.
    bool prepare(const std::vector<bench::DrawRecorder::Draw>& draws) {
        ops_.clear();
        for (const auto& d : draws) {
            Op op;
            if (!d.texture.empty() && !(op.texture = texture(d.texture))) return false;
            op.copy = op.texture && asCopy(d, op);
            op.blend =
                op.copy && opaque_.count(op.texture) && op.colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            // A large opaque picture drawn at another size (the background) is scaled
            // once, as a program that draws it every frame would.
            if (op.blend == SDL_BLENDMODE_NONE && !(op.texture = scaledOnce(op.texture, op.dst))) return false;
            if (!op.copy) {
                for (const engine::Vertex& v : d.vertices)
                    op.vertices.push_back({{v.x, v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
                op.indices = d.indices;
            }
            ops_.push_back(std::move(op));
        }
        return true;
    }

    void drawFrame() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (const Op& op : ops_) {
            if (op.copy) {
                SDL_SetTextureColorMod(op.texture, op.colour.r, op.colour.g, op.colour.b);
                SDL_SetTextureAlphaMod(op.texture, op.colour.a);
                SDL_SetTextureBlendMode(op.texture, op.blend);
                SDL_RenderCopyF(renderer_, op.texture, nullptr, &op.dst);
            } else {
                if (op.texture) SDL_SetTextureBlendMode(op.texture, op.blend);
                SDL_RenderGeometry(renderer_, op.texture, op.vertices.data(), static_cast<int>(op.vertices.size()),
                                   op.indices.data(), static_cast<int>(op.indices.size()));
            }
        }
        SDL_RenderPresent(renderer_);
    }
    std::size_t calls() const { return ops_.size(); }

private:
    struct Op {
        SDL_Texture* texture = nullptr;
        bool copy = false;
        SDL_FRect dst{};
        SDL_Colour colour{};
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };

    // A whole picture on an upright, unmirrored rectangle in one colour.
    static bool asCopy(const bench::DrawRecorder::Draw& d, Op& op) {
        static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
        static const float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        if (d.vertices.size() != 4 || d.indices != std::vector<int>(kQuad, kQuad + 6)) return false;
        const auto& v = d.vertices;
        for (int i = 0; i < 4; ++i) {
            if (v[i].u != kUv[i][0] || v[i].v != kUv[i][1]) return false;
            if (v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a) return false;
        }
        if (v[0].y != v[1].y || v[0].x != v[3].x || v[1].x <= v[0].x || v[3].y >= v[0].y) return false;
        op.dst = {v[0].x, v[3].y, v[1].x - v[0].x, v[0].y - v[3].y};
        op.colour = {v[0].r, v[0].g, v[0].b, v[0].a};
        return true;
    }

    SDL_Texture* scaledOnce(SDL_Texture* texture, const SDL_FRect& dst) {
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const int w = static_cast<int>(std::lround(dst.w)), h = static_cast<int>(std::lround(dst.h));
        if ((w == tw && h == th) || w * h < 256 * 256) return texture;
        SDL_Texture*& scaled = scaled_[{texture, w, h}];
        if (scaled) return scaled;
        scaled = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!scaled) return nullptr;
        SDL_SetRenderTarget(renderer_, scaled);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        return scaled;
    }

    SDL_Texture* texture(const std::string& name) {
        auto it = textures_.find(name);
        if (it != textures_.end()) return it->second;
        std::istringstream parts(name);
        std::string kind, path;
        std::getline(parts, kind);
        std::getline(parts, path);
        SDL_Surface* surface = nullptr;
        bool opaque = false;
        if (kind == "picture") {
            if (SDL_Surface* image = IMG_Load(path.c_str())) {
                opaque = image->format->Amask == 0 && !SDL_HasColorKey(image);
                surface = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(image);
            }
        } else {
            std::string size, text;
            std::getline(parts, size);
            std::getline(parts, text, '\0');
            TTF_Font*& font = fonts_[path + "\n" + size];
            if (!font) font = TTF_OpenFont(path.c_str(), std::stoi(size));
            if (font) surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Colour{255, 255, 255, 255});
        }
        SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
        if (surface) SDL_FreeSurface(surface);
        if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        if (texture && opaque) opaque_.insert(texture);
        textures_[name] = texture;
        return texture;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::map<std::string, SDL_Texture*> textures_;
    std::map<std::tuple<SDL_Texture*, int, int>, SDL_Texture*> scaled_;
    std::map<std::string, TTF_Font*> fonts_;
    bool ttf_ = false;
    std::set<SDL_Texture*> opaque_;
    std::vector<Op> ops_;
};

// Level 1 in mid-play on the shared run, the director paused so every frame draws the
// same picture, and that frame's draw calls prepared for plain SDL.
struct DrawScene {
    PlainSdl plain{kFrame};
    const LevelLayer* layer = nullptr;
    std::size_t calls = 0, triangles = 0;
    std::string error;
};

DrawScene& drawScene() {
    bench::SdlRun& run = sdlRun();
    static std::unique_ptr<DrawScene> scene;
    if (scene && run.ok() && bench::runningLevel(run.director()) == scene->layer) return *scene;
    scene = std::make_unique<DrawScene>();
    if (!run.ok()) {
        scene->error = "SDL: " + run.error();
        return *scene;
    }
    MUSIC = 1;
    engine::Director& director = run.director();
    director.resume();
    run.sdl().setDrawing(false);  // only the measured frames need pixels
    bench::reachMidPlay(run, 1);
    run.sdl().setDrawing(true);
    director.pause();
    run.recorder().record(true);
    run.frames(1);
    run.recorder().record(false);
    scene->layer = bench::runningLevel(director);
    for (const auto& d : run.recorder().draws()) scene->triangles += d.indices.size() / 3;
    scene->calls = run.recorder().draws().size();
    if (!scene->plain.ok() || !scene->plain.prepare(run.recorder().draws()))
        scene->error = std::string("plain SDL: ") + SDL_GetError();
    return *scene;
}

// The measured frames, in functions of their own so a profiler can single them out
// (valgrind --tool=callgrind --toggle-collect='*drawOurs*').
[[gnu::noinline]] void drawOurs(bench::SdlRun& run) { run.frames(1); }
[[gnu::noinline]] void drawPlain(PlainSdl& plain) { plain.drawFrame(); }

// Our frame: the director walks the scene and the SDL backend draws what shows.
void BM_DrawLevelFrame(benchmark::State& state) {
    DrawScene& scene = drawScene();
    if (!ready(state, scene.error.empty(), scene.error)) return;
    bench::SdlRun& run = sdlRun();
    for (auto _ : state) drawOurs(run);
    state.counters["draw_calls"] = static_cast<double>(scene.calls);
    state.counters["triangles"] = static_cast<double>(scene.triangles);
}
BENCHMARK(BM_DrawLevelFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same frame's quads drawn with plain SDL calls and nothing else.
void BM_DrawLevelFramePlainSdl(benchmark::State& state) {
    DrawScene& scene = drawScene();
    if (!ready(state, scene.error.empty(), scene.error)) return;
    for (auto _ : state) drawPlain(scene.plain);
    state.counters["draw_calls"] = static_cast<double>(scene.plain.calls());
}
BENCHMARK(BM_DrawLevelFramePlainSdl)->Unit(benchmark::kMicrosecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Ours and the baseline in turn, frame by frame, so both see the same machine load:
// the counters are each one's median frame time and their ratio.
void BM_DrawLevelFrameRatio(benchmark::State& state) {
    DrawScene& scene = drawScene();
    if (!ready(state, scene.error.empty(), scene.error)) return;
    using Clock = std::chrono::steady_clock;
    bench::SdlRun& run = sdlRun();
    std::vector<double> ours, plain;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        drawOurs(run);
        const auto t1 = Clock::now();
        drawPlain(scene.plain);
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        plain.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double o = median(ours), p = median(plain);
    state.counters["ours_us"] = o;
    state.counters["plain_us"] = p;
    state.counters["ratio"] = p > 0 ? o / p : 0;
}
BENCHMARK(BM_DrawLevelFrameRatio)->Unit(benchmark::kMicrosecond);

// Building a level scene while one of the same level runs: every picture is cached.
void BM_BuildLevelWarmSdl(benchmark::State& state) {
    bench::SdlRun& run = sdlRun();
    if (!ready(state, run.ok(), run.error())) return;
    engine::Director& director = run.director();
    director.resume();
    director.runWithScene(createLevelScene(1));
    for (auto _ : state) {
        std::unique_ptr<engine::Scene> scene = createLevelScene(1);
        state.PauseTiming();
        scene.reset();
        bench::sweep(director);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevelWarmSdl)->Unit(benchmark::kMicrosecond);

// Building a level scene with nothing cached: its pictures are read and decoded.
// Levels 1 to 10 in turn; the cache is emptied, untimed, before each.
void BM_BuildLevelColdSdl(benchmark::State& state) {
    bench::SdlRun& run = sdlRun();
    if (!ready(state, run.ok(), run.error())) return;
    engine::Director& director = run.director();
    director.resume();
    director.runWithScene(engine::Scene::create());
    int level = 0;
    for (auto _ : state) {
        state.PauseTiming();
        director.pictures().releaseUnused();
        const std::size_t loadsBefore = director.pictures().loadCount();
        state.ResumeTiming();
        std::unique_ptr<engine::Scene> scene = createLevelScene(level % kLevelCount + 1);
        state.PauseTiming();
        state.counters["pictures_read"] = static_cast<double>(director.pictures().loadCount() - loadsBefore);
        scene.reset();
        bench::sweep(director);
        ++level;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevelColdSdl)->Unit(benchmark::kMillisecond);

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the program holds from the allocator: small blocks and mapped large ones.
double heapMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// 200 scene changes through fades, as play makes them: title, level select, a level,
// level select, the next level, title again (every level in turn). Resident memory
// (and the heap in use, which the allocator's caching doesn't blur) after the 10th
// change and every 50th after it: each time the title has just come back.
// Best run in a process of its own, so earlier benchmarks leave no heap behind.
void BM_SceneChangesMemory(benchmark::State& state) {
    bench::SdlRun& run = sdlRun();
    if (!ready(state, run.ok(), run.error())) return;
    engine::Director& director = run.director();
    director.resume();
    MUSIC = 1;
    for (auto _ : state) {
        director.runWithScene(HelloWorld::createScene());
        run.frames(2);
        int level = 0;
        double rss10 = 0, heap10 = 0, maxGrowth = 0;
        for (int change = 1; change <= 200; ++change) {
            std::unique_ptr<engine::Scene> next;
            switch (change % 5) {
            case 1:
            case 3: next = Level_Screen::createScene(); break;
            case 2:
            case 4: next = createLevelScene(level++ % kLevelCount + 1); break;
            default: next = HelloWorld::createScene(); break;
            }
            director.replaceScene(std::move(next), 0.5);
            // The fade, undrawn, then one drawn frame of the new scene.
            run.sdl().setDrawing(false);
            run.frames(31);
            run.sdl().setDrawing(true);
            run.frames(1);
            if (change == 10) {
                rss10 = residentMegabytes();
                heap10 = heapMegabytes();
                state.counters["rss_after_10_MB"] = rss10;
                state.counters["heap_after_10_MB"] = heap10;
            } else if (change > 10 && change % 50 == 0) {
                maxGrowth = std::max(maxGrowth, residentMegabytes() - rss10);
            }
        }
        state.counters["rss_after_200_MB"] = residentMegabytes();
        state.counters["heap_after_200_MB"] = heapMegabytes();
        state.counters["rss_growth_MB"] = residentMegabytes() - rss10;
        state.counters["rss_max_growth_MB"] = maxGrowth;
        state.counters["heap_growth_MB"] = heapMegabytes() - heap10;
        state.counters["pictures_cached"] = static_cast<double>(director.pictures().size());
    }
}
// One run: it takes seconds, and resident memory is not a timing that needs repeats.
BENCHMARK(BM_SceneChangesMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
