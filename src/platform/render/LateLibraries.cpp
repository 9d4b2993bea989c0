// SDL2_mixer and SDL2_ttf are opened when first called, not when the process starts: with the
// libraries they bring (synthesisers, decoders, the text shaper) they are a third of the
// process's libraries and of the time before main(), and neither is needed before the loading
// frame is on screen. Each function the game uses is defined here and hands its call to the
// library's own, found in it on first use; a library that cannot be opened fails its calls the
// way the library would (the game then plays silent, or reports that text cannot be drawn).

#include "LateLibraries.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include "platform/log/Log.h"

namespace {

void* open_library(const char* name) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) logging::error("cannot open ", name, ": ", dlerror());
    return library;
}

void* mixer() {
    static void* library = open_library("libSDL2_mixer-2.0.so.0");
    return library;
}

void* ttf() {
    static void* library = open_library("libSDL2_ttf-2.0.so.0");
    return library;
}

template <class Function>
Function find(void* library, const char* name) {
    if (!library) return nullptr;
    auto f = reinterpret_cast<Function>(dlsym(library, name));
    if (!f) logging::error("the library has no ", name);
    return f;
}

}  // namespace

std::thread render::open_late_libraries_beside() {
    return std::thread([] {
        mixer();
        ttf();
    });
}

// A function that answers `failed` (with SDL's error set) when its library is missing.
#define ZV_LATE(library, result, name, parameters, arguments, failed)  \
    extern "C" result SDLCALL name parameters {                        \
        static const auto f = find<decltype(&name)>(library(), #name); \
        if (!f) {                                                      \
            SDL_SetError("%s is missing", #name);                      \
            return failed;                                             \
        }                                                              \
        return f arguments;                                            \
    }
// One that gives no answer: nothing is done when its library is missing.
#define ZV_LATE_VOID(library, name, parameters, arguments)             \
    extern "C" void SDLCALL name parameters {                          \
        static const auto f = find<decltype(&name)>(library(), #name); \
        if (f) f arguments;                                            \
    }

ZV_LATE(mixer, int, Mix_OpenAudioDevice,
        (int frequency, Uint16 format, int channels, int chunk, const char* device, int changes),
        (frequency, format, channels, chunk, device, changes), -1)
ZV_LATE_VOID(mixer, Mix_CloseAudio, (), ())
ZV_LATE(mixer, int, Mix_AllocateChannels, (int channels), (channels), 0)
ZV_LATE(mixer, Mix_Chunk*, Mix_QuickLoad_RAW, (Uint8 * memory, Uint32 length), (memory, length),
        nullptr)
ZV_LATE_VOID(mixer, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
ZV_LATE(mixer, int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops),
        (channel, chunk, loops), -1)
ZV_LATE(mixer, int, Mix_HaltChannel, (int channel), (channel), 0)
ZV_LATE(mixer, int, Mix_Playing, (int channel), (channel), 0)
ZV_LATE(mixer, int, Mix_Volume, (int channel, int volume), (channel, volume), 0)
ZV_LATE(mixer, int, Mix_RegisterEffect,
        (int channel, Mix_EffectFunc_t effect, Mix_EffectDone_t done, void* argument),
        (channel, effect, done, argument), 0)

ZV_LATE(ttf, int, TTF_Init, (), (), -1)
ZV_LATE(ttf, int, TTF_WasInit, (), (), 0)
ZV_LATE(ttf, TTF_Font*, TTF_OpenFont, (const char* file, int size), (file, size), nullptr)
ZV_LATE_VOID(ttf, TTF_CloseFont, (TTF_Font * font), (font))
ZV_LATE(ttf, int, TTF_SetFontSize, (TTF_Font * font, int size), (font, size), -1)
ZV_LATE_VOID(ttf, TTF_SetFontWrappedAlign, (TTF_Font * font, int align), (font, align))
ZV_LATE(ttf, SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,
        (TTF_Font * font, const char* text, SDL_Color colour, Uint32 wrap),
        (font, text, colour, wrap), nullptr)
