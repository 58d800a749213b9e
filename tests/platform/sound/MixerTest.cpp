/*
 * Tests the software mixer behind Device and Buffer, which sums playing buffers and added sources
 * into interleaved stereo 16-bit frames. The fixture opens a device, pauses its output and sets
 * full master volume, so the mix only advances when a test calls Mixer::instance().render; this
 * lets each test check exact samples for format conversion, volume in hundredths of a decibel,
 * pan, pitch, looping, duplicates, clipping and master volume. The MixerDevice tests leave the
 * dummy driver pulling in real time. They check that buffers end on their own, that buffers can be
 * created and destroyed during mixing, and that the output can be opened and closed from several
 * threads while the mixer is in use.
 */
#include "platform/sound/sound.h"

#include "platform/system/clock.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::sound;

namespace {

// Sound tests run on SDL's dummy audio driver unless told otherwise, so that they need
// no sound card.
[[maybe_unused]] const bool dummy_audio = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;


class MixerTest : public ::testing::Test {
protected:
    // Full master volume keeps samples unscaled, so expected outputs can equal the input values
    // exactly.
    void SetUp() override {
        device = Device::open();
        ASSERT_NE(device, nullptr) << "the dummy audio driver should open";
        Mixer::instance().pause_output(true);
        Mixer::instance().set_master_volume(0xFFFF);
    }
    // Output is unpaused again so that later tests without the fixture find the mixer pulling.
    void TearDown() override { Mixer::instance().pause_output(false); }

    // A 16-bit buffer filled from samples (interleaved when stereo).
    std::unique_ptr<Buffer> make16(const std::vector<std::int16_t>& samples, std::uint16_t channels = 1,
                                   std::uint32_t rate = 44100) {
        // The fields are channels, rate and bits per sample; with 16-bit samples the buffer size
        // in bytes is twice the sample count.
        PcmFormat format{channels, rate, 16};
        auto buffer = device->create_buffer(format, static_cast<std::uint32_t>(samples.size() * 2));
        std::memcpy(buffer->lock(), samples.data(), samples.size() * 2);
        buffer->unlock();
        return buffer;
    }

    std::vector<std::int16_t> render(std::uint32_t frames) {
        // Prefilled with 12345, so any stereo sample that render fails to write stands out; each
        // frame is two shorts.
        std::vector<std::int16_t> out(frames * 2, 12345);
        Mixer::instance().render(out.data(), frames);
        return out;
    }

    std::unique_ptr<Device> device;
};

} // namespace

TEST_F(MixerTest, SilentWhenNothingPlays) {
    for (std::int16_t s : render(64))
        EXPECT_EQ(s, 0);
}

TEST_F(MixerTest, SilencedOutputStaysSilentWhateverPlays) {
    auto buffer = make16({1000, -2000, 3000, -4000});
    ASSERT_TRUE(buffer->play(true));
    // Silencing is for good, so it happens in a child process.
    const pid_t child = ::fork();
    if (child == 0) {
        const bool loud_before = render(4)[0] == 1000;
        silence_output();
        bool quiet = output_silenced();
        for (std::int16_t s : render(64))
            quiet = quiet && s == 0;
        ::_exit(loud_before && quiet ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(output_silenced());
}

TEST_F(MixerTest, MonoBufferAtFullVolumeCopiesSamplesToBothSides) {
    auto buffer = make16({1000, -2000, 3000, -4000});
    ASSERT_TRUE(buffer->play(false));
    auto out = render(6);
    // Four mono frames come out doubled to left and right, and the two frames after the buffer's
    // end are zero.
    const std::vector<std::int16_t> expected{1000, 1000, -2000, -2000, 3000, 3000, -4000, -4000, 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(buffer->status(), 0u) << "a one-shot buffer stops at its end";
}

TEST_F(MixerTest, StereoAndEightBitFormats) {
    auto stereo = make16({100, -100, 200, -200}, 2);
    stereo->play(false);
    EXPECT_EQ(render(2), (std::vector<std::int16_t>{100, -100, 200, -200}));

    PcmFormat format{1, 44100, 8};
    auto bytes = device->create_buffer(format, 3);
    std::uint8_t* p = bytes->lock();
    // 8-bit samples are unsigned around 0x80: 0x80 gives 0, 0xFF gives (0xFF−0x80)·256 = 32512,
    // and 0x00 gives −128·256 = −32768.
    p[0] = 0x80; p[1] = 0xFF; p[2] = 0x00;
    bytes->play(false);
    EXPECT_EQ(render(3), (std::vector<std::int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));
}

TEST_F(MixerTest, VolumeInHundredthsOfDecibel) {
    // Each factor is 10^(volume/2000): −600 gives 10^−0.3 ≈ 0.501, −2000 gives 0.1, and −10000
    // gives 10^−5, within 1 of 0. A positive volume of 500 gives no gain above 1.0.
    struct Case { int volume; double factor; } cases[] = {
        {0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-10000, 0.0}, {-20000, 0.0}, {500, 1.0},
    };
    for (const auto& c : cases) {
        auto buffer = make16({10000});
        buffer->set_volume(c.volume);
        buffer->play(false);
        auto out = render(1);
        EXPECT_NEAR(out[0], 10000 * c.factor, 1.0) << c.volume;
        EXPECT_EQ(out[0], out[1]);
    }
}

TEST_F(MixerTest, PanAttenuatesTheOtherSide) {
    auto right = make16({10000});
    // A pan of 2000 scales the left side by 10^(−2000/2000) = 0.1, so 10000 becomes 1000, while
    // the right side stays whole.
    right->set_pan(2000); // right: the left side loses 20 dB
    right->play(false);
    auto out = render(1);
    EXPECT_NEAR(out[0], 1000, 1);
    EXPECT_EQ(out[1], 10000);

    auto left = make16({10000});
    left->set_pan(pan_left);
    left->play(false);
    out = render(1);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 0);
}

TEST_F(MixerTest, FrequencySetsThePitch) {
    auto buffer = make16({0, 100, 200, 300, 400, 500, 600, 700});
    // At twice the output rate each output frame steps two source frames, giving 0, 200, 400 and
    // 600, and the buffer ends after four output frames.
    buffer->set_frequency(88200); // twice the output rate: every second sample
    buffer->play(false);
    auto out = render(5);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 200);
    EXPECT_EQ(out[4], 400);
    EXPECT_EQ(out[6], 600);
    EXPECT_EQ(out[8], 0) << "ended after four frames";

    auto slow = make16({0, 100, 200});
    // At half the rate each output frame steps half a source frame, so odd frames fall midway
    // between samples: (0+100)/2 = 50 and (100+200)/2 = 150.
    slow->set_frequency(22050); // half: interpolated in between
    slow->play(false);
    out = render(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[6], 150);

    // A rate below the minimum is raised to frequency_min, and 0 gives back 44100, the rate the
    // buffer was made with.
    slow->set_frequency(1);
    EXPECT_EQ(slow->frequency(), frequency_min);
    slow->set_frequency(0);
    EXPECT_EQ(slow->frequency(), 44100u);
}

TEST_F(MixerTest, LoopingWrapsAndStopKeepsPosition) {
    auto buffer = make16({1, 2, 3});
    buffer->play(true);
    EXPECT_EQ(buffer->status(), status_playing | status_looping);
    auto out = render(7);
    const std::int16_t expected[] = {1, 2, 3, 1, 2, 3, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[2 * i], expected[i]);
    buffer->stop();
    EXPECT_EQ(buffer->status(), 0u);
    // Seven frames over a three-frame loop end 7 mod 3 = 1 frame into the third pass; at 2 bytes
    // per 16-bit mono frame the position is 2.
    EXPECT_EQ(buffer->position(), 2u) << "one frame into the third pass";
    buffer->set_position(0);
    buffer->play(false);
    EXPECT_EQ(render(1)[0], 1);
}

TEST_F(MixerTest, DuplicatesShareDataButNotState) {
    auto source = make16({500, 600});
    auto copy = device->duplicate(*source);
    ASSERT_NE(copy, nullptr);
    // The duplicate is silent, so the 500 heard comes from the source alone, even though both are
    // playing.
    copy->set_volume(volume_silent);
    source->play(false);
    copy->play(false);
    EXPECT_EQ(render(1)[0], 500);
    EXPECT_EQ(source->status(), status_playing);

    // lock gives bytes, so writing indexes 0 and 1 zeroes the first 16-bit sample in the shared
    // data.
    source->lock()[0] = 0; // written through the source, heard through the duplicate
    source->lock()[1] = 0;
    source->stop();
    source->set_position(0);
    copy->stop();
    copy->set_volume(volume_full);
    copy->set_position(0);
    copy->play(false);
    EXPECT_EQ(render(1)[0], 0);
}

// 32 buffers at 1000 sum to 32000, which still fits; with a 33rd the sum of 33000 must saturate at
// 32767 rather than wrap to a negative value.
TEST_F(MixerTest, ManyBuffersAddAndClip) {
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int i = 0; i < 32; ++i) {
        buffers.push_back(make16({1000}));
        buffers.back()->play(false);
    }
    EXPECT_EQ(Mixer::instance().playing_count(), 32);
    EXPECT_EQ(render(1)[0], 32000);
    buffers.push_back(make16({1000}));
    for (auto& b : buffers) {
        b->set_position(0);
        b->play(false);
    }
    EXPECT_EQ(render(1)[0], 32767) << "the sum is clipped, not wrapped";
}

TEST_F(MixerTest, MasterVolumeScalesTheWholeMix) {
    auto buffer = make16({20000});
    // The source adds 10000 to every left and right sample of each rendered frame, on top of the
    // playing buffers.
    int source = Mixer::instance().add_source([](std::int32_t* accum, std::uint32_t frames) {
        for (std::uint32_t i = 0; i < frames * 2; ++i)
            accum[i] += 10000;
    });
    // 0x8000 is about half of full scale: frame 0 gives (20000+10000)/2 = 15000, and frame 1,
    // after the one-frame buffer has ended, gives 10000/2 = 5000.
    Mixer::instance().set_master_volume(0x8000);
    buffer->play(false);
    auto out = render(2);
    EXPECT_NEAR(out[0], 15000, 1);
    EXPECT_NEAR(out[2], 5000, 1);
    Mixer::instance().remove_source(source);
    Mixer::instance().set_master_volume(0xFFFF);
    EXPECT_EQ(render(1)[0], 0);
}

TEST_F(MixerTest, RejectsUnusableFormats) {
    // These are refused in turn: three channels, 24-bit samples, 6 bytes where a stereo 16-bit
    // frame takes 4 (so 1.5 frames), and a size of zero.
    EXPECT_EQ(device->create_buffer(PcmFormat{3, 44100, 16}, 6), nullptr);
    EXPECT_EQ(device->create_buffer(PcmFormat{1, 44100, 24}, 3), nullptr);
    EXPECT_EQ(device->create_buffer(PcmFormat{2, 44100, 16}, 6), nullptr) << "not whole frames";
    EXPECT_EQ(device->create_buffer(PcmFormat{1, 44100, 16}, 0), nullptr);
}

TEST(MixerDevice, DeviceFeedsTheMixOnItsOwn) {
    auto device = Device::open();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(Mixer::instance().output_open());
    PcmFormat format{1, 44100, 16};
    // 200 bytes is 100 mono frames; the wait below allows up to 200 polls of 10 ms for the device
    // to play them out.
    auto buffer = device->create_buffer(format, 200);
    buffer->play(false);
    // The dummy driver pulls in real time; the short buffer ends well within two seconds.
    for (int i = 0; i < 200 && buffer->status() != 0; ++i)
        platform::sleep_ms(10);
    EXPECT_EQ(buffer->status(), 0u);
}

TEST(MixerDevice, BuffersComeAndGoWhileTheDeviceMixes) {
    auto device = Device::open();
    ASSERT_NE(device, nullptr);
    Mixer::instance().pause_output(false);
    PcmFormat format{2, 22050, 16};
    std::vector<std::unique_ptr<Buffer>> live;
    for (int i = 0; i < 2000; ++i) {
        // Each original buffer is destroyed at the end of its iteration, some while looping, and
        // its looping duplicate lives on in live, which is cut by its oldest 20 whenever it passes
        // 40; the final count of 0 shows that destroyed buffers leave the mix.
        auto buffer = device->create_buffer(format, 4096);
        buffer->set_pan(i % 3 == 0 ? -3000 : 3000);
        buffer->play(i % 2 == 0);
        live.push_back(device->duplicate(*buffer));
        live.back()->play(true);
        if (live.size() > 40)
            live.erase(live.begin(), live.begin() + 20);
        if (i % 100 == 0)
            platform::sleep_ms(1);
    }
    live.clear();
    EXPECT_EQ(Mixer::instance().playing_count(), 0);
}

// The audio thread takes the mixer's lock while SDL holds the device's, so opening,
// pausing and closing the output must not call SDL under the mixer's lock. Two threads
// open and close the output while a third uses the mixer and the device pulls the mix.
TEST(MixerDevice, OutputOpensAndClosesWhileOtherThreadsUseTheMixer) {
    Mixer& mixer = Mixer::instance();
    // It marks the user thread, so pulls counts only calls of the source from other threads, which
    // here means the device pulling the mix.
    static thread_local bool user_thread = false;
    std::atomic<int> pulls{0};
    const int source = mixer.add_source([&pulls](std::int32_t*, std::uint32_t) {
        if (!user_thread)
            ++pulls;
    });
    std::atomic<bool> stop{false};
    std::thread user([&] {
        user_thread = true;
        PcmFormat format{2, 22050, 16};
        std::vector<std::int16_t> out(256 * 2);
        // Each pass creates a looping buffer and destroys it at the end of the pass, changes the
        // master volume and renders, so the mixer's lock is under constant use while the output
        // opens and closes.
        for (int i = 0; !stop; ++i) {
            auto buffer = mixer.create_buffer(format, 4096);
            buffer->play(true);
            mixer.set_master_volume(static_cast<std::uint16_t>(0x8000 + i % 0x100));
            mixer.render(out.data(), 256);
            platform::sleep_ms(1);
        }
    });
    std::atomic<int> failed_opens{0};
    auto open_and_close = [&] {
        // Each device goes out of scope at the end of its round; the final output_open check
        // expects every open to have been matched by a close.
        for (int i = 0; i < 40; ++i) {
            auto device = Device::open();
            if (!device) {
                ++failed_opens;
                continue;
            }
            mixer.pause_output(false);
            platform::sleep_ms(i % 4);
            mixer.pause_output(i % 2 == 0);
        }
    };
    // An SDL thread, since SDL frees what it keeps per thread only for threads of its own.
    SDL_Thread* second = SDL_CreateThread(
        [](void* body) {
            (*static_cast<decltype(open_and_close)*>(body))();
            return 0;
        },
        "second opener", &open_and_close);
    EXPECT_NE(second, nullptr) << SDL_GetError();
    open_and_close();
    if (second)
        SDL_WaitThread(second, nullptr);
    // Let the device pull at least once.
    if (auto device = Device::open()) {
        mixer.pause_output(false);
        for (int i = 0; i < 200 && pulls == 0; ++i)
            platform::sleep_ms(10);
    } else {
        ++failed_opens;
    }
    stop = true;
    user.join();
    mixer.remove_source(source);
    mixer.set_master_volume(0xFFFF);
    EXPECT_EQ(failed_opens, 0);
    EXPECT_GT(pulls, 0) << "the device never pulled the mix";
    EXPECT_FALSE(mixer.output_open()) << "every open was matched by a close";
}
