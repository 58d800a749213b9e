// The device's calls as the engine sees them: the call log, the fault hook, the adapter,
// shared palettes, the numbered state setters and the drawing faults for capability tests.
#include "platform/d3d/device.h"
#include "DeviceTestSupport.h"

#include "support/SurfacePixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::d3d;

namespace {

using d3dtest::pixel;
using d3dtest::vtx;

// Leaves the process-wide hooks and adapter as it found them.
class DeviceHooks : public ::testing::Test {
protected:
    // Hooks, faults, the call log and the adapter are process-wide. Resetting them both before and
    // after each test makes the order of tests irrelevant.
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore()
    {
        set_call_logging(false);
        clear_call_log();
        clear_faults();
        reset_adapter();
    }
};

// ---------------------------------------------------------------------------------------
// Each kind of call, faulted once: the fault's result, no effect, then the call works.

struct World {
    // target is the device's 8x8 32-bit render target. other is a 16-bit surface used where a
    // second surface is needed: as the new render target, or for lock and unlock.
    std::shared_ptr<Surface> target = std::make_shared<Surface>(8, 8, PixelFormat::xrgb8888(), SurfaceMemory::System);
    std::shared_ptr<Surface> other = std::make_shared<Surface>(8, 8, PixelFormat::rgb565(), SurfaceMemory::System);
    std::unique_ptr<Device> device = std::make_unique<Device>(target);
    // This Palette8 texture is the one LockTexture, UnlockTexture, SetPalette and SetTexture act
    // on.
    std::shared_ptr<Texture> texture = std::make_shared<Texture>(4, 4, TextureFormat::Palette8);
    std::shared_ptr<Palette> palette;
    // Outputs of the calls under test.
    std::unique_ptr<Device> made_device;
    // Zeroed, so GetCaps's effect check fails until a call fills max_texture_width.
    DeviceCaps caps{0, 0, 0, 0, 0, false, 0, 0};
    unsigned formats = 0;
    std::uint64_t memory = 0;
    AdapterIdentity identity;
    std::shared_ptr<Surface> surface;
    SurfaceLock lock;
    std::shared_ptr<Texture> made_texture;
    TextureLock texture_lock;
    std::shared_ptr<Palette> made_palette;
    // Zeroed, so the GetEntries check on entry 1 can only pass once the entries are really filled.
    std::array<std::uint32_t, 256> entries{};

    World()
    {
        std::array<std::uint32_t, 256> argb{};
        // Only entry 1 is non-zero; GetEntries reads it back and CreatePalette copies it from this
        // palette.
        argb[1] = 0xFF00FF00;
        palette = std::make_shared<Palette>(argb);
    }
};

// run is called twice per test, once faulted and once not, so it must give the same effect when
// repeated. effect must be false before the call's work happens.
struct CallCase {
    std::string name;
    Call call;
    std::function<void(World&)> prepare; // may be empty
    std::function<DeviceResult(World&)> run;
    std::function<bool(World&)> effect; // whether the call's work is visible
};

// On the 8x8 target the long edge x+y=8 passes well beyond pixel (1,1), which DrawPrimitive's
// effect expects to be white.
const TLVertex kTriangle[3] = {vtx(-1, -1), vtx(9, -1), vtx(-1, 9)};

std::vector<CallCase> call_cases()
{
    // Each name must equal call_name of its Call exactly, since the test compares the two. For
    // SetTextureStageState, value 2 on MagFilter means Linear, as the state table below also
    // shows.
    return {
        {"CreateDevice", Call::CreateDevice, {}, [](World& w) { return Device::create(w.target, w.made_device); },
         [](World& w) { return w.made_device != nullptr; }},
        {"GetCaps", Call::GetCaps, {}, [](World& w) { return w.device->get_caps(w.caps); },
         [](World& w) { return w.caps.max_texture_width == 1024; }},
        {"EnumTextureFormats", Call::EnumTextureFormats, {},
         [](World& w) { return w.device->enum_texture_formats(w.formats); }, [](World& w) { return w.formats == 15u; }},
        {"GetAvailableVidMem", Call::GetAvailableVidMem, {},
         [](World& w) { return get_available_video_memory(w.memory); }, [](World& w) { return w.memory != 0; }},
        {"GetDeviceIdentifier", Call::GetDeviceIdentifier, {},
         [](World& w) { return get_device_identifier(w.identity); },
         [](World& w) { return !w.identity.description.empty(); }},
        {"CreateSurface", Call::CreateSurface, {},
         [](World& w) { return create_surface(4, 4, PixelFormat::rgb565(), w.surface); },
         [](World& w) { return w.surface != nullptr; }},
        {"LockSurface", Call::LockSurface, {}, [](World& w) { return lock_surface(*w.other, w.lock); },
         [](World& w) { return w.other->lock_count() > 0 && w.lock.pixels != nullptr; }},
        {"UnlockSurface", Call::UnlockSurface,
         [](World& w) {
             // Locks the surface directly rather than through lock_surface. This leaves a lock
             // count above zero for unlock_surface to clear; the lock record itself is thrown
             // away.
             SurfaceLock lock;
             w.other->lock(lock);
         },
         [](World& w) { return unlock_surface(*w.other); }, [](World& w) { return w.other->lock_count() == 0; }},
        {"CreateTexture", Call::CreateTexture, {},
         [](World& w) { return w.device->create_texture(8, 8, TextureFormat::R5G6B5, w.made_texture); },
         [](World& w) { return w.made_texture != nullptr; }},
        {"LockTexture", Call::LockTexture, {}, [](World& w) { return w.texture->lock(w.texture_lock); },
         [](World& w) { return w.texture->is_locked() && w.texture_lock.pixels != nullptr; }},
        {"UnlockTexture", Call::UnlockTexture,
         [](World& w) {
             // Same idea as the surface case: the texture is left locked so that unlock has work
             // to do.
             TextureLock lock;
             w.texture->lock(lock);
         },
         [](World& w) { return w.texture->unlock(); }, [](World& w) { return !w.texture->is_locked(); }},
        {"CreatePalette", Call::CreatePalette, {},
         [](World& w) { return create_palette(w.palette->entries(), w.made_palette); },
         [](World& w) { return w.made_palette != nullptr; }},
        {"SetPalette", Call::SetPalette, {}, [](World& w) { return w.texture->set_palette(w.palette); },
         [](World& w) { return w.texture->palette() == w.palette; }},
        {"GetEntries", Call::GetEntries, {}, [](World& w) { return w.palette->get_entries(w.entries); },
         [](World& w) { return w.entries[1] == 0xFF00FF00u; }},
        {"SetRenderTarget", Call::SetRenderTarget, {}, [](World& w) { return w.device->set_render_target(w.other); },
         [](World& w) { return w.device->render_target() == w.other; }},
        {"SetViewport", Call::SetViewport, {}, [](World& w) { return w.device->set_viewport(Viewport{1, 1, 3, 3}); },
         [](World& w) { return w.device->viewport().width == 3; }},
        {"Clear", Call::Clear, {}, [](World& w) { return w.device->clear(0xFF102030); },
         [](World& w) { return pixel(*w.target, 0, 0) == 0x102030u; }},
        {"BeginScene", Call::BeginScene, {}, [](World& w) { return w.device->begin_scene(); },
         [](World& w) { return w.device->in_scene(); }},
        {"EndScene", Call::EndScene, [](World& w) { w.device->begin_scene(); },
         [](World& w) { return w.device->end_scene(); }, [](World& w) { return !w.device->in_scene(); }},
        {"SetRenderState", Call::SetRenderState, {},
         [](World& w) { return w.device->set_render_state(RenderState::AlphaBlendEnable, 1); },
         [](World& w) { return w.device->states().alpha_blend; }},
        {"SetTextureStageState", Call::SetTextureStageState, {},
         [](World& w) { return w.device->set_stage_state(StageState::MagFilter, 2); },
         [](World& w) { return w.device->states().mag_filter == TextureFilter::Linear; }},
        {"SetTexture", Call::SetTexture, {}, [](World& w) { return w.device->set_texture(w.texture); },
         [](World& w) { return w.device->texture() == w.texture; }},
        {"DrawPrimitive", Call::DrawPrimitive, [](World& w) { w.device->begin_scene(); },
         [](World& w) { return w.device->draw_primitive(PrimitiveType::TriangleList, kTriangle, 3); },
         [](World& w) { return pixel(*w.target, 1, 1) == 0xFFFFFFu; }},
    };
}

class FaultHookTest : public DeviceHooks, public ::testing::WithParamInterface<CallCase> {};

TEST_P(FaultHookTest, FailsOnceDoingNothingThenWorks)
{
    const CallCase& c = GetParam();
    World w;
    // prepare runs before logging is switched on and the log is cleared, so its calls never count
    // among the records.
    if (c.prepare) c.prepare(w);
    set_call_logging(true);
    clear_call_log();
    // The fault is armed for the very next call of this kind.
    fail_next(c.call, DeviceResult::SurfaceLost);

    EXPECT_EQ(c.run(w), DeviceResult::SurfaceLost);
    // The failed call must leave outputs and state as they were; for GetCaps, caps stays zero.
    EXPECT_FALSE(c.effect(w)) << "a faulted call must do nothing";
    // One failure uses the fault up, so the identical second call succeeds.
    EXPECT_EQ(c.run(w), DeviceResult::Ok);
    EXPECT_TRUE(c.effect(w));

    std::vector<CallRecord> mine;
    // Keeping only records of this call makes the count independent of any other calls in the log.
    for (const CallRecord& r : call_log())
        if (r.call == c.call) mine.push_back(r);
    // Both the failed and the successful call are logged, each with its result.
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].result, DeviceResult::SurfaceLost);
    EXPECT_EQ(mine[1].result, DeviceResult::Ok);
    EXPECT_STREQ(call_name(c.call), c.name.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultHookTest, ::testing::ValuesIn(call_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(CallNames, AreDistinct)
{
    std::set<std::string> names;
    // This loop assumes Call's values run from 0 to DrawPrimitive with no gaps and DrawPrimitive
    // last.
    for (int i = 0; i <= static_cast<int>(Call::DrawPrimitive); ++i) names.insert(call_name(static_cast<Call>(i)));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(Call::DrawPrimitive) + 1);
    EXPECT_STREQ(result_name(DeviceResult::OutOfVideoMemory), "OutOfVideoMemory");
    EXPECT_STREQ(result_name(DeviceResult::Unsupported), "Unsupported");
}

TEST_F(DeviceHooks, FaultWaitsForItsPassesAndLogRecordsArguments)
{
    auto target = std::make_shared<Surface>(4, 4, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    // A pass count of 2 lets two Clears through, fails the third, and then the fault is gone.
    fail_next(Call::Clear, DeviceResult::OutOfVideoMemory, 2);
    EXPECT_EQ(device.clear(0), DeviceResult::Ok);
    EXPECT_EQ(device.clear(0), DeviceResult::Ok);
    EXPECT_EQ(device.clear(0), DeviceResult::OutOfVideoMemory);
    EXPECT_EQ(device.clear(0), DeviceResult::Ok);
    // Faults fire with logging off, and nothing is recorded while it is off.
    EXPECT_TRUE(call_log().empty()) << "the log is off until switched on";

    set_call_logging(true);
    ASSERT_EQ(device.begin_scene(), DeviceResult::Ok);
    const TLVertex strip[4] = {vtx(0, 0), vtx(0, 2), vtx(2, 0), vtx(2, 2)};
    EXPECT_EQ(device.draw_primitive(PrimitiveType::TriangleStrip, strip, 4), DeviceResult::Ok);
    // 77 is not a value SrcBlend accepts, so the result is Unsupported. The call is still logged,
    // with state number 19 and the raw value.
    EXPECT_EQ(device.set_render_state(RenderState::SrcBlend, 77), DeviceResult::Unsupported);
    // Record 0 is begin_scene, 1 is the draw, and 2 is the rejected state.
    ASSERT_EQ(call_log().size(), 3u);
    EXPECT_EQ(call_log()[1].primitive, PrimitiveType::TriangleStrip);
    EXPECT_EQ(call_log()[1].vertex_count, 4);
    EXPECT_EQ(call_log()[2].state, 19);
    EXPECT_EQ(call_log()[2].value, 77u);
    EXPECT_EQ(call_log()[2].result, DeviceResult::Unsupported);

    // clear_faults drops an armed fault before it fires, so end_scene succeeds.
    fail_next(Call::EndScene);
    clear_faults();
    EXPECT_EQ(device.end_scene(), DeviceResult::Ok);
    clear_call_log();
    EXPECT_TRUE(call_log().empty());
}

// ---------------------------------------------------------------------------------------
// The adapter

TEST_F(DeviceHooks, IdentityIsFixedWithTheProgramAsDriver)
{
    AdapterIdentity first, second;
    ASSERT_EQ(get_device_identifier(first), DeviceResult::Ok);
    ASSERT_EQ(get_device_identifier(second), DeviceResult::Ok);
    // The identifier is stable across calls.
    EXPECT_EQ(first.id, second.id);
    EXPECT_NE(first.id, (std::array<std::uint8_t, 16>{}));
    EXPECT_EQ(first.description, "Lexorb software rasteriser");
    // The driver reported is the running program's resolved path.
    EXPECT_EQ(first.driver, std::filesystem::canonical("/proc/self/exe").string());

    // adapter() gives the process-wide description. Edits to it show in later reports until
    // reset_adapter restores the defaults.
    adapter().identity.driver = "/nowhere/driver.so";
    adapter().identity.description = "ATI Rage 128";
    ASSERT_EQ(get_device_identifier(second), DeviceResult::Ok);
    EXPECT_EQ(second.driver, "/nowhere/driver.so");
    EXPECT_EQ(second.description, "ATI Rage 128");
    reset_adapter();
    ASSERT_EQ(get_device_identifier(second), DeviceResult::Ok);
    EXPECT_EQ(second.description, first.description);
}

TEST_F(DeviceHooks, DevicesTakeTheAdaptersCaps)
{
    // Devices created after this take these caps: width at most 64, a format mask holding only
    // A4R4G4B4, and 2 MiB of video memory.
    adapter().caps.max_texture_width = 64;
    adapter().caps.texture_formats = static_cast<unsigned>(TextureFormat::A4R4G4B4);
    adapter().caps.video_memory = 2u << 20;
    auto target = std::make_shared<Surface>(4, 4, PixelFormat::rgb565(), SurfaceMemory::System);
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::create(target, device), DeviceResult::Ok);
    unsigned formats = 0;
    ASSERT_EQ(device->enum_texture_formats(formats), DeviceResult::Ok);
    // The reported mask is the value set, so A4R4G4B4's enumerator is 2.
    EXPECT_EQ(formats, 2u);
    std::shared_ptr<Texture> texture;
    // 128 is wider than the 64 allowed, giving InvalidSize; A8R8G8B8 is outside the mask, giving
    // InvalidFormat.
    EXPECT_EQ(device->create_texture(128, 64, TextureFormat::A4R4G4B4, texture), DeviceResult::InvalidSize);
    EXPECT_EQ(device->create_texture(64, 64, TextureFormat::A8R8G8B8, texture), DeviceResult::InvalidFormat);
    std::uint64_t memory = 0;
    ASSERT_EQ(get_available_video_memory(memory), DeviceResult::Ok);
    // 2u << 20 is 2097152 bytes, reported back unchanged.
    EXPECT_EQ(memory, 2u << 20);

    auto odd = std::make_shared<Surface>(4, 4, PixelFormat::rgb555(), SurfaceMemory::System);
    // An rgb555 target is refused. The failing create also empties the device pointer that held
    // the earlier device.
    EXPECT_EQ(Device::create(odd, device), DeviceResult::InvalidFormat);
    EXPECT_FALSE(device);
    EXPECT_EQ(Device::create(nullptr, device), DeviceResult::InvalidCall);
}

TEST_F(DeviceHooks, OffScreenSurfacesAndTheirLocks)
{
    std::shared_ptr<Surface> surface;
    // A zero width is refused, and so is this 8-bit format.
    EXPECT_EQ(create_surface(0, 4, PixelFormat::xrgb8888(), surface), DeviceResult::InvalidSize);
    EXPECT_EQ(create_surface(4, 4, PixelFormat{8, 0xE0, 0x1C, 0x03}, surface), DeviceResult::InvalidFormat);
    adapter().caps.video_memory = 1000;
    // A 64x64 32-bit surface needs 16384 bytes, more than the 1000 allowed, so the surface pointer
    // stays empty.
    EXPECT_EQ(create_surface(64, 64, PixelFormat::xrgb8888(), surface), DeviceResult::OutOfVideoMemory);
    EXPECT_FALSE(surface);
    // The budget is restored before the allocation that must succeed.
    reset_adapter();

    ASSERT_EQ(create_surface(64, 64, PixelFormat::xrgb8888(), surface), DeviceResult::Ok);
    EXPECT_EQ(surface->width(), 64);
    SurfaceLock lock;
    ASSERT_EQ(lock_surface(*surface, lock), DeviceResult::Ok);
    EXPECT_EQ(lock.format.bits, 32);
    ASSERT_EQ(unlock_surface(*surface), DeviceResult::Ok);
    // A second unlock with no lock held gives NotLocked.
    EXPECT_EQ(unlock_surface(*surface), DeviceResult::NotLocked);

    // surface_bits overrides the bit depth that later locks report.
    adapter().surface_bits = 24; // a test surface the capability test cannot read
    ASSERT_EQ(lock_surface(*surface, lock), DeviceResult::Ok);
    EXPECT_EQ(lock.format.bits, 24);
    EXPECT_EQ(unlock_surface(*surface), DeviceResult::Ok);
}

// ---------------------------------------------------------------------------------------
// Palettes

TEST_F(DeviceHooks, PaletteIsSharedByItsTextures)
{
    std::array<std::uint32_t, 256> argb{};
    argb[3] = 0x80112233;
    std::shared_ptr<Palette> palette;
    ASSERT_EQ(create_palette(argb, palette), DeviceResult::Ok);
    std::array<std::uint32_t, 256> read{};
    ASSERT_EQ(palette->get_entries(read), DeviceResult::Ok);
    // The palette returns exactly the 256 entries it was created from.
    EXPECT_EQ(read, argb);

    auto target = std::make_shared<Surface>(4, 2, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    std::shared_ptr<Texture> a, b, rgb;
    ASSERT_EQ(device.create_texture(2, 2, TextureFormat::Palette8, a), DeviceResult::Ok);
    ASSERT_EQ(device.create_texture(2, 2, TextureFormat::Palette8, b), DeviceResult::Ok);
    ASSERT_EQ(device.create_texture(2, 2, TextureFormat::R5G6B5, rgb), DeviceResult::Ok);
    for (auto* t : {&a, &b}) {
        TextureLock lock;
        ASSERT_EQ((*t)->lock(lock), DeviceResult::Ok);
        // Each 2-byte row is set to index 3, stepping by pitch because rows may be padded.
        for (int y = 0; y < 2; ++y) std::memset(lock.pixels + y * lock.pitch, 3, 2);
        ASSERT_EQ((*t)->unlock(), DeviceResult::Ok);
    }
    // Without a palette an index reads as transparent black.
    EXPECT_EQ(a->texel(0, 0), 0u);
    ASSERT_EQ(a->set_palette(palette), DeviceResult::Ok);
    ASSERT_EQ(b->set_palette(palette), DeviceResult::Ok);
    EXPECT_EQ(a->palette(), b->palette());
    palette.reset(); // the textures keep it alive
    EXPECT_EQ(a->texel(1, 1), 0x80112233u);
    EXPECT_EQ(b->texel(0, 1), 0x80112233u);
    // Passing false keeps the colour but reads alpha as 0xFF.
    EXPECT_EQ(b->texel(0, 1, false), 0xFF112233u);
    // An R5G6B5 texture refuses a palette.
    EXPECT_EQ(rgb->set_palette(a->palette()), DeviceResult::InvalidCall);

    // Both textures draw the palette's colour; one without a palette draws nothing opaque.
    device.states().alpha_blend = true;
    device.states().src_blend = Blend::SrcAlpha;
    device.states().dest_blend = Blend::InvSrcAlpha;
    // With its palette removed, b reads transparent black, so its quad draws nothing opaque.
    ASSERT_EQ(b->set_palette(nullptr), DeviceResult::Ok);
    ASSERT_EQ(device.begin_scene(), DeviceResult::Ok);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(device.set_texture(i == 0 ? a : b), DeviceResult::Ok);
        // With i=0 the quad spans x -0.5 to 1.5, covering columns 0 and 1; with i=1 it spans 1.5
        // to 3.5, covering columns 2 and 3. y spans both rows, and u,v span the whole 2x2 texture.
        const float x = i * 2 - 0.5f;
        const TLVertex quad[4] = {vtx(x, -0.5f, 0xFFFFFFFF, 0, 0), vtx(x, 1.5f, 0xFFFFFFFF, 0, 1),
                                  vtx(x + 2, -0.5f, 0xFFFFFFFF, 1, 0), vtx(x + 2, 1.5f, 0xFFFFFFFF, 1, 1)};
        ASSERT_EQ(device.draw_primitive(PrimitiveType::TriangleStrip, quad, 4), DeviceResult::Ok);
    }
    ASSERT_EQ(device.end_scene(), DeviceResult::Ok);
    // 17·128/255 = 8.53, 34·128/255 = 17.07, 51·128/255 = 25.6 (rounded after the sum)
    EXPECT_EQ(pixel(*target, 1, 1), 0x09111Au);
    // Under b the source alpha is 0, so the destination keeps its full weight and its zero.
    EXPECT_EQ(pixel(*target, 2, 0), 0u);
}

// ---------------------------------------------------------------------------------------
// Numbered states

struct StateCase {
    // stage picks set_stage_state over set_render_state. state is a raw number cast to the enum,
    // so unknown numbers can be tried. An empty check means nothing may change.
    std::string name;
    bool stage;
    int state;
    std::uint32_t value;
    DeviceResult expected;
    std::function<bool(const RenderStates&)> check; // holds after the call
};

class StateTest : public DeviceHooks, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateTest, SetterKnowsItsValues)
{
    const StateCase& c = GetParam();
    auto target = std::make_shared<Surface>(2, 2, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    // The states are copied before the call so any change can be spotted.
    const RenderStates before = device.states();
    DeviceResult r = c.stage ? device.set_stage_state(static_cast<StageState>(c.state), c.value)
                             : device.set_render_state(static_cast<RenderState>(c.state), c.value);
    EXPECT_EQ(r, c.expected);
    const RenderStates& s = device.states();
    if (c.check) {
        EXPECT_TRUE(c.check(s));
    } else { // nothing changed
        EXPECT_EQ(s.alpha_blend, before.alpha_blend);
        EXPECT_EQ(s.src_blend, before.src_blend);
        EXPECT_EQ(s.dest_blend, before.dest_blend);
        EXPECT_EQ(s.min_filter, before.min_filter);
        EXPECT_EQ(s.mag_filter, before.mag_filter);
        EXPECT_EQ(s.address_u, before.address_u);
        EXPECT_EQ(s.address_v, before.address_v);
        EXPECT_EQ(s.alpha_op, before.alpha_op);
    }
}

constexpr DeviceResult kOk = DeviceResult::Ok;
constexpr DeviceResult kNo = DeviceResult::Unsupported;

// Values outside a setter's list, such as 2 for blend enable or 7 for SrcBlend, return
// Unsupported.
INSTANTIATE_TEST_SUITE_P(
    Setters, StateTest,
    ::testing::Values(
        StateCase{"BlendOn", false, 27, 1, kOk, [](const RenderStates& s) { return s.alpha_blend; }},
        StateCase{"BlendTwo", false, 27, 2, kNo, {}},
        StateCase{"SrcBlendSrcAlpha", false, 19, 5, kOk,
                  [](const RenderStates& s) { return s.src_blend == Blend::SrcAlpha; }},
        StateCase{"DestBlendInvSrcAlpha", false, 20, 6, kOk,
                  [](const RenderStates& s) { return s.dest_blend == Blend::InvSrcAlpha; }},
        StateCase{"DestBlendInvDestColor", false, 20, 10, kOk,
                  [](const RenderStates& s) { return s.dest_blend == Blend::InvDestColor; }},
        StateCase{"SrcBlendDestAlpha", false, 19, 7, kNo, {}},
        StateCase{"SrcBlendZeroValue", false, 19, 0, kNo, {}},
        StateCase{"CullNone", false, 22, 1, kOk, {}},
        StateCase{"CullClockwise", false, 22, 2, kNo, {}},
        StateCase{"ZOff", false, 7, 0, kOk, {}},
        StateCase{"ZOn", false, 7, 1, kNo, {}},
        StateCase{"ZWriteOff", false, 14, 0, kOk, {}},
        StateCase{"DitherOff", false, 26, 0, kOk, {}},
        StateCase{"DitherOn", false, 26, 1, kNo, {}},
        StateCase{"SpecularOff", false, 29, 0, kOk, {}},
        StateCase{"LightingOff", false, 137, 0, kOk, {}},
        StateCase{"LightingOn", false, 137, 1, kNo, {}},
        StateCase{"UnknownRenderState", false, 99, 0, kNo, {}},
        StateCase{"AlphaOpModulate", true, 4, 4, kOk,
                  [](const RenderStates& s) { return s.alpha_op == AlphaOp::Modulate; }},
        StateCase{"AlphaOpSelect", true, 4, 2, kOk,
                  [](const RenderStates& s) { return s.alpha_op == AlphaOp::SelectTexture; }},
        StateCase{"AlphaOpAdd", true, 4, 7, kNo, {}},
        StateCase{"AddressUClamp", true, 13, 3, kOk,
                  [](const RenderStates& s) {
                      // Setting U leaves V at Wrap, its starting value.
                      return s.address_u == TextureAddress::Clamp && s.address_v == TextureAddress::Wrap;
                  }},
        StateCase{"AddressVClamp", true, 14, 3, kOk,
                  [](const RenderStates& s) { return s.address_v == TextureAddress::Clamp; }},
        StateCase{"AddressMirror", true, 13, 2, kNo, {}},
        StateCase{"MagLinear", true, 16, 2, kOk,
                  [](const RenderStates& s) {
                      // The magnification and minification filters are set apart; min stays at
                      // Point.
                      return s.mag_filter == TextureFilter::Linear && s.min_filter == TextureFilter::Point;
                  }},
        StateCase{"MinLinear", true, 17, 2, kOk,
                  [](const RenderStates& s) { return s.min_filter == TextureFilter::Linear; }},
        StateCase{"MinAnisotropic", true, 17, 3, kNo, {}},
        StateCase{"MipNone", true, 18, 1, kOk, {}},
        StateCase{"MipPoint", true, 18, 2, kOk, {}},
        StateCase{"MipLinear", true, 18, 3, kNo, {}},
        StateCase{"UnknownStageState", true, 1, 4, kNo, {}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Drawing faults: what a capability test has to notice.

TEST_F(DeviceHooks, IgnoredBlendFactorsActAsOneAndZero)
{
    // ignored_blends is a bit mask indexed by Blend's values; this one marks SrcAlpha and
    // InvSrcAlpha.
    adapter().faults.ignored_blends = 1u << static_cast<int>(Blend::SrcAlpha) | 1u << static_cast<int>(Blend::InvSrcAlpha);
    auto target = std::make_shared<Surface>(3, 3, PixelFormat::xrgb8888(), SurfaceMemory::System);
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::create(target, device), DeviceResult::Ok);
    // The target is cleared to opaque blue before the half-alpha red triangle is blended over it.
    ASSERT_EQ(device->clear(0xFF0000FF), DeviceResult::Ok);
    ASSERT_EQ(device->set_render_state(RenderState::AlphaBlendEnable, 1), DeviceResult::Ok);
    ASSERT_EQ(device->set_render_state(RenderState::SrcBlend, 5), DeviceResult::Ok);
    ASSERT_EQ(device->set_render_state(RenderState::DestBlend, 6), DeviceResult::Ok);
    // Stage state 4 with value 4 is Modulate, as the table above shows, so the vertex alpha 0x80
    // reaches the blend.
    ASSERT_EQ(device->set_stage_state(StageState::AlphaOp, 4), DeviceResult::Ok);
    const TLVertex tri[3] = {vtx(0.5f, 0.5f, 0x80FF0000), vtx(2.5f, 0.5f, 0x80FF0000), vtx(0.5f, 2.5f, 0x80FF0000)};
    ASSERT_EQ(device->begin_scene(), DeviceResult::Ok);
    ASSERT_EQ(device->draw_primitive(PrimitiveType::TriangleList, tri, 3), DeviceResult::Ok);
    ASSERT_EQ(device->end_scene(), DeviceResult::Ok);
    // With both factors ignored, src×1 + dest×0 gives pure red. Soundly, red is 255·128/255 = 128
    // (0x80) and blue is 255·127/255 = 127 (0x7F).
    EXPECT_EQ(pixel(*target, 1, 1), 0xFF0000u); // a sound device gives 0x80007F

    // Devices made directly, or after a reset, draw soundly.
    reset_adapter();
    ASSERT_EQ(Device::create(target, device), DeviceResult::Ok);
    ASSERT_EQ(device->clear(0xFF0000FF), DeviceResult::Ok);
    // The states are written directly, bypassing the setters, with the same blend as above.
    device->states().alpha_blend = true;
    device->states().src_blend = Blend::SrcAlpha;
    device->states().dest_blend = Blend::InvSrcAlpha;
    device->states().alpha_op = AlphaOp::Modulate;
    ASSERT_EQ(device->begin_scene(), DeviceResult::Ok);
    ASSERT_EQ(device->draw_primitive(PrimitiveType::TriangleList, tri, 3), DeviceResult::Ok);
    ASSERT_EQ(device->end_scene(), DeviceResult::Ok);
    EXPECT_EQ(pixel(*target, 1, 1), 0x80007Fu);
}

class NoiseTest : public DeviceHooks, public ::testing::WithParamInterface<PixelFormat> {};

TEST_P(NoiseTest, NoiseMovesChannelsByOneStep)
{
    adapter().faults.noise = true;
    auto target = std::make_shared<Surface>(4, 4, GetParam(), SurfaceMemory::System);
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::create(target, device), DeviceResult::Ok);
    // Mid-grey lets a one-step move up or down stay within each channel, with no carry or borrow
    // into the next.
    const std::uint32_t grey = 0xFF808080;
    const TLVertex quad[4] = {vtx(-0.5f, -0.5f, grey), vtx(-0.5f, 3.5f, grey), vtx(3.5f, -0.5f, grey),
                              vtx(3.5f, 3.5f, grey)};
    ASSERT_EQ(device->begin_scene(), DeviceResult::Ok);
    ASSERT_EQ(device->draw_primitive(PrimitiveType::TriangleStrip, quad, 4), DeviceResult::Ok);
    ASSERT_EQ(device->end_scene(), DeviceResult::Ok);
    const std::uint32_t clean = GetParam().from_argb(grey);
    // 0x0821 is one unit in each 565 field (1<<11 | 1<<5 | 1); 0x010101 is one unit in each 8-bit
    // channel.
    const std::uint32_t step = GetParam().bits == 16 ? 0x0821 : 0x010101;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(*target, x, y), (x + y) % 2 ? clean + step : clean - step) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Faults, NoiseTest, ::testing::Values(PixelFormat::rgb565(), PixelFormat::xrgb8888()),
                         [](const auto& info) { return info.param.bits == 16 ? "Screen565" : "Screen32"; });

TEST_F(DeviceHooks, TexelShiftMovesTheCopy)
{
    // The sampling point moves by one whole texel.
    adapter().faults.texel_shift = 1.0f;
    auto target = std::make_shared<Surface>(4, 1, PixelFormat::xrgb8888(), SurfaceMemory::System);
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::create(target, device), DeviceResult::Ok);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->create_texture(4, 1, TextureFormat::A8R8G8B8, texture), DeviceResult::Ok);
    TextureLock lock;
    ASSERT_EQ(texture->lock(lock), DeviceResult::Ok);
    // Opaque texels whose low byte is 1 to 4, so each pixel reads the low byte of the texel it
    // sampled.
    const std::uint32_t texels[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    std::memcpy(lock.pixels, texels, sizeof texels);
    ASSERT_EQ(texture->unlock(), DeviceResult::Ok);
    ASSERT_EQ(device->set_texture(texture), DeviceResult::Ok);
    // Stage state 13 with value 3 is U clamping, as the AddressUClamp row shows.
    ASSERT_EQ(device->set_stage_state(StageState::AddressU, 3), DeviceResult::Ok);
    // The quad runs -0.5 to 3.5 with u from 0 to 1, so pixel x samples texel x before the shift.
    const TLVertex quad[4] = {vtx(-0.5f, -0.5f, 0xFFFFFFFF, 0, 0), vtx(-0.5f, 0.5f, 0xFFFFFFFF, 0, 1),
                              vtx(3.5f, -0.5f, 0xFFFFFFFF, 1, 0), vtx(3.5f, 0.5f, 0xFFFFFFFF, 1, 1)};
    ASSERT_EQ(device->begin_scene(), DeviceResult::Ok);
    ASSERT_EQ(device->draw_primitive(PrimitiveType::TriangleStrip, quad, 4), DeviceResult::Ok);
    ASSERT_EQ(device->end_scene(), DeviceResult::Ok);
    // Shifted by one, pixel 0 reads texel 1 (value 2) and pixel 2 reads texel 3 (value 4).
    EXPECT_EQ(pixel(*target, 0, 0), 2u);
    EXPECT_EQ(pixel(*target, 2, 0), 4u);
    // Pixel 3 would read past the last texel, so clamping gives it texel 3's value again.
    EXPECT_EQ(pixel(*target, 3, 0), 4u); // clamped
}

} // namespace
