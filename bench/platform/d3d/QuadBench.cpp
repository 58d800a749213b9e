// Full-screen 800 x 600 textured quads on the software 3D device, against SDL's blit of
// the same picture measured in the same iterations. The counter "ratio" (3D time over SDL
// time) is what to read.
//   Blended:        1:1, point sampling, source-alpha blending; every texel a different
//                   alpha (SDL: alpha-blended SDL_BlitSurface)
//   BlendedSprite:  the same with a picture like the game's: mostly opaque, some clear,
//                   a few soft edges
//   Opaque:         1:1 copy without blending (SDL: SDL_BlitSurface, no blending)
//   ScaledLinear:   a 400 x 300 texture stretched over the screen with bilinear filtering
//                   and no blending (SDL: SDL_BlitScaled, nearest pixel)
//   Tiles:          the blended picture cut into 64 x 64 textures, one quad each, as the
//                   renderer draws large images (SDL: one blit per tile)
//   Faded:          the sprite-like picture at half opacity and tinted through the diffuse
//                   colour (SDL: the same blit with alpha and colour modulation)
// Each on a 32-bit and a 16-bit 5-6-5 screen.
#include "platform/d3d/device.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform;
using namespace platform::d3d;

constexpr int width = 800;
constexpr int height = 600;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

enum class Picture { Noise, Sprite, Opaque };
enum class Mode { Blended, Opaque, ScaledLinear, Tiles, Faded };

std::uint32_t texel(Picture picture, int x, int y)
{
    std::uint32_t hash = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
    switch (picture) {
    case Picture::Noise: return hash;
    case Picture::Opaque: return hash | 0xFF000000u;
    case Picture::Sprite: {
        std::uint32_t pick = (hash >> 7) % 100;
        std::uint32_t alpha = pick < 70 ? 255 : pick < 95 ? 0 : (hash >> 24);
        return alpha << 24 | (hash & 0x00FFFFFFu);
    }
    }
    return hash;
}

void run(benchmark::State& state, Mode mode, Picture picture, bool screen565)
{
    const bool linear = mode == Mode::ScaledLinear;
    const bool blend = mode == Mode::Blended || mode == Mode::Tiles || mode == Mode::Faded;
    const std::uint32_t diffuse = mode == Mode::Faded ? 0x80FFC080u : 0xFFFFFFFFu;
    const int tex_w = linear ? width / 2 : width, tex_h = linear ? height / 2 : height;
    const int tile = mode == Mode::Tiles ? 64 : 0;

    const PixelFormat format = screen565 ? PixelFormat::rgb565() : PixelFormat::xrgb8888();
    auto target = std::make_shared<Surface>(width, height, format, SurfaceMemory::System);
    Device device(target);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, tex_w, tex_h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, width, height, screen565 ? 16 : 32,
                                                         screen565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
    SDL_LockSurface(source);
    for (int y = 0; y < tex_h; ++y)
        for (int x = 0; x < tex_w; ++x) {
            std::uint32_t p = texel(picture, x, y);
            std::memcpy(static_cast<std::uint8_t*>(source->pixels) + y * source->pitch + x * 4, &p, 4);
        }
    SDL_UnlockSurface(source);
    SDL_SetSurfaceBlendMode(source, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (mode == Mode::Faded) {
        SDL_SetSurfaceAlphaMod(source, diffuse >> 24);
        SDL_SetSurfaceColorMod(source, diffuse >> 16 & 0xFF, diffuse >> 8 & 0xFF, diffuse & 0xFF);
    }

    // One texture for the whole picture, or one per tile.
    struct Piece {
        std::shared_ptr<Texture> texture;
        SDL_Rect rect;
    };
    std::vector<Piece> pieces;
    const int piece_w = tile ? tile : tex_w, piece_h = tile ? tile : tex_h;
    for (int py = 0; py < tex_h; py += piece_h)
        for (int px = 0; px < tex_w; px += piece_w) {
            Piece piece{nullptr, SDL_Rect{px, py, std::min(piece_w, tex_w - px), std::min(piece_h, tex_h - py)}};
            if (device.create_texture(piece_w, piece_h, TextureFormat::A8R8G8B8, piece.texture) != DeviceResult::Ok) {
                state.SkipWithError("no texture");
                return;
            }
            TextureLock lock;
            piece.texture->lock(lock);
            for (int y = 0; y < piece.rect.h; ++y)
                for (int x = 0; x < piece.rect.w; ++x) {
                    std::uint32_t p = texel(picture, px + x, py + y);
                    std::memcpy(lock.pixels + y * lock.pitch + x * 4, &p, 4);
                }
            piece.texture->unlock();
            pieces.push_back(piece);
        }

    device.states().alpha_blend = blend;
    device.states().src_blend = Blend::SrcAlpha;
    device.states().dest_blend = Blend::InvSrcAlpha;
    device.states().min_filter = device.states().mag_filter = linear ? TextureFilter::Linear : TextureFilter::Point;
    device.states().address_u = device.states().address_v = TextureAddress::Clamp;
    device.states().alpha_op = AlphaOp::Modulate;

    const float scale = linear ? 2.0f : 1.0f;
    auto quad_of = [&](const Piece& piece, TLVertex* quad) {
        const float x0 = piece.rect.x * scale - 0.5f, y0 = piece.rect.y * scale - 0.5f;
        const float x1 = x0 + piece_w * scale, y1 = y0 + piece_h * scale;
        quad[0] = {x0, y0, 0, 1, diffuse, 0, 0, 0};
        quad[1] = {x0, y1, 0, 1, diffuse, 0, 0, 1};
        quad[2] = {x1, y0, 0, 1, diffuse, 0, 1, 0};
        quad[3] = {x1, y1, 0, 1, diffuse, 0, 1, 1};
    };
    std::vector<TLVertex> quads(pieces.size() * 4);
    for (std::size_t i = 0; i < pieces.size(); ++i) quad_of(pieces[i], &quads[i * 4]);

    SDL_Rect all{0, 0, width, height};
    double device_time = 0, sdl_time = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        device.begin_scene();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            device.set_texture(pieces[i].texture);
            device.draw_primitive(PrimitiveType::TriangleStrip, &quads[i * 4], 4);
        }
        device.end_scene();
        auto t1 = Clock::now();
        if (linear) {
            SDL_BlitScaled(source, nullptr, screen, &all);
        } else {
            for (const Piece& piece : pieces) {
                SDL_Rect src = piece.rect, dest = piece.rect;
                SDL_BlitSurface(source, &src, screen, &dest);
            }
        }
        auto t2 = Clock::now();
        device_time += seconds(t0, t1);
        sdl_time += seconds(t1, t2);
        benchmark::DoNotOptimize(target->bits());
        benchmark::DoNotOptimize(screen->pixels);
    }
    state.counters["ratio"] = sdl_time > 0 ? device_time / sdl_time : 0;
    SDL_FreeSurface(source);
    SDL_FreeSurface(screen);
}

void BM_QuadBlended(benchmark::State& state) { run(state, Mode::Blended, Picture::Noise, state.range(0) == 16); }
void BM_QuadBlendedSprite(benchmark::State& state) { run(state, Mode::Blended, Picture::Sprite, state.range(0) == 16); }
void BM_QuadOpaque(benchmark::State& state) { run(state, Mode::Opaque, Picture::Opaque, state.range(0) == 16); }
void BM_QuadScaledLinear(benchmark::State& state) { run(state, Mode::ScaledLinear, Picture::Opaque, state.range(0) == 16); }
void BM_QuadTiles(benchmark::State& state) { run(state, Mode::Tiles, Picture::Sprite, state.range(0) == 16); }
void BM_QuadFaded(benchmark::State& state) { run(state, Mode::Faded, Picture::Sprite, state.range(0) == 16); }

BENCHMARK(BM_QuadBlended)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadBlendedSprite)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadOpaque)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadScaledLinear)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadTiles)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadFaded)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
