// The floor of the window draw: a minimal SDL program that clears, draws the
// background over the whole frame and then as many small textured quads as our
// mid-play frame draws, with nothing else. It reads that frame's draw calls from the
// file bench_window writes (BENCH_DRAWS): the first opaque picture is the background;
// every other draw's triangles are drawn with one texture in one call.
//
//   bench_floor DRAWS FRAMES     prints "frame_ms_median X" and "triangles N"
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_floor DRAWS FRAMES\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    const int frames = std::atoi(argv[2]);
    std::string head, verts, idx, background, texturePath;
    std::map<std::string, std::size_t> trianglesOf;
    std::vector<SDL_Vertex> quads;
    while (std::getline(in, head) && std::getline(in, verts) && std::getline(in, idx)) {
        std::istringstream h(head), v(verts), x(idx);
        std::string kind, path;
        int opaque = 0;
        std::getline(h, kind, '\t');
        if (kind == "picture") {
            std::getline(h, path, '\t');
            h >> opaque;
        }
        if (kind == "picture" && opaque && background.empty()) {
            background = path;
            continue;
        }
        std::size_t n = 0, m = 0;
        v >> n;
        std::vector<SDL_Vertex> vs(n);
        for (SDL_Vertex& s : vs) {
            int r, g, b, a;
            v >> s.position.x >> s.position.y >> r >> g >> b >> a >> s.tex_coord.x >> s.tex_coord.y;
            s.color = {static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), static_cast<Uint8>(a)};
        }
        x >> m;
        for (std::size_t i = 0; i < m; ++i) {
            std::size_t k = 0;
            x >> k;
            if (k < vs.size()) quads.push_back(vs[k]);
        }
        if (kind == "picture") trianglesOf[path] += m / 3;
    }
    // The picture most of the triangles use (the particles' star).
    for (const auto& [path, count] : trianglesOf)
        if (texturePath.empty() || count > trianglesOf[texturePath]) texturePath = path;
    if (background.empty() || texturePath.empty()) {
        std::fprintf(stderr, "bench_floor: no background or quads in %s\n", argv[1]);
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1366, 768, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture* bg = renderer ? IMG_LoadTexture(renderer, background.c_str()) : nullptr;
    SDL_Texture* quad = renderer ? IMG_LoadTexture(renderer, texturePath.c_str()) : nullptr;
    if (!bg || !quad) {
        std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetTextureBlendMode(bg, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(quad, SDL_BLENDMODE_BLEND);
    std::vector<double> ms;
    for (int i = 0; i < frames + 30; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, bg, nullptr, nullptr);
        SDL_RenderGeometry(renderer, quad, quads.data(), static_cast<int>(quads.size()), nullptr, 0);
        SDL_RenderPresent(renderer);
        if (i >= 30)
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("frame_ms_median %.4f\ntriangles %zu\n", ms[ms.size() / 2], quads.size() / 3 + 2);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
