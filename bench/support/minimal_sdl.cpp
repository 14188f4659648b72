// The least an SDL2 program does to show the window's picture: video started once, a window of
// the program's size, a renderer and a streaming texture filled once and presented; then
// "ready" on the descriptor ENVTUNE_READY_FD names, and it waits to be ended.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int, char**)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("Envtune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 400,
                                          SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 200) : nullptr;
    if (!texture)
        return 1;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0xA7, static_cast<size_t>(pitch) * 200);
        SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    if (const char* fd = std::getenv("ENVTUNE_READY_FD")) {
        ssize_t ignored = write(std::atoi(fd), "ready\n", 6);
        (void)ignored;
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    SDL_Quit();
    return 0;
}
