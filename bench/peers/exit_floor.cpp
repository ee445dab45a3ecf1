// The floor of the exit: a plain SDL program with a window, a renderer and an audio
// device open (the game's format: 44.1 kHz, 16-bit stereo, 512-frame buffers), which
// presents one frame, says so and ends the way an SDL program does (renderer, window,
// audio device, SDL_Quit). bench/peers/exit times from that line to the process's end,
// beside the game doing the same.
//
//   bench_exit_floor      prints "presented" after its one frame
#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {
void silence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<std::size_t>(len)); }
}  // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1366, 768, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = silence;
    const SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!renderer || audio == 0) {
        std::fprintf(stderr, "bench_exit_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(audio, 0);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("presented\n");
    std::fflush(stdout);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_CloseAudioDevice(audio);
    SDL_Quit();
    return 0;
}
