// What present() puts in the X window, read back through a second connection.
#include <gtest/gtest.h>

#include <chrono>

#include "screen/surface.h"
#include "screen/x11/put_plan.h"
#include "screen/x11/x11_backend.h"
#include "x11/xvfb_fixture.h"

namespace w16 {
namespace {

using testing::Probe;
using testing::Xvfb;

constexpr int kWidth = 120;
constexpr int kHeight = 90;

Pixel pattern_a(int x, int y) { return make_pixel(x * 7 + y, (y * 5) ^ x, (x + y) * 3); }
Pixel pattern_b(int x, int y) { return make_pixel(255 - x, 40 + y, (x * y) & 0xFF); }

void paint(Surface& s, Pixel (*pattern)(int, int)) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) s.pixels()[size_t(y) * s.width() + x] = pattern(x, y);
}

struct Setup {
    int depth;
    bool shared_memory;
    int scale;
};

void PrintTo(const Setup& s, std::ostream* os) {
    *os << "depth " << s.depth << (s.shared_memory ? ", shared memory" : ", plain") << ", scale "
        << s.scale;
}

std::string setup_name(const ::testing::TestParamInfo<Setup>& info) {
    return "depth" + std::to_string(info.param.depth) + (info.param.shared_memory ? "_shm" : "_plain") +
           "_scale" + std::to_string(info.param.scale);
}

class PresentTest : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override {
        if (testing::find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<Xvfb>(GetParam().depth);
        ASSERT_TRUE(server_->running());
        probe_ = std::make_unique<Probe>(server_->display());
        ASSERT_NE(probe_->display(), nullptr);
        std::string error;
        X11Backend::Tuning tuning;
        tuning.shared_memory = GetParam().shared_memory;
        backend_ = X11Backend::open({kWidth, kHeight, GetParam().scale}, error, tuning);
        ASSERT_NE(backend_, nullptr) << error;
        ASSERT_TRUE(probe_->wait_viewable(backend_->window()));
        // Let the backend take in the first exposure before anything is compared.
        backend_->sync();
        backend_->wait(0);
    }

    int scale() const { return GetParam().scale; }

    // The window's contents, one framebuffer pixel per scale x scale block; a block
    // whose pixels differ reads as 0xFF000000.
    std::vector<Pixel> shown() {
        backend_->sync();
        const int s = scale();
        std::vector<Pixel> window = probe_->read(backend_->window(), kWidth * s, kHeight * s);
        std::vector<Pixel> out(size_t(kWidth) * kHeight);
        if (window.size() != size_t(kWidth * s) * size_t(kHeight * s)) return {};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Pixel p = window[size_t(y * s) * size_t(kWidth * s) + size_t(x * s)];
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx)
                        if (window[size_t(y * s + dy) * size_t(kWidth * s) + size_t(x * s + dx)] != p)
                            p = 0xFF000000;
                out[size_t(y) * kWidth + x] = p;
            }
        return out;
    }

    // Compares the window with the expected framebuffer; reports the first few misses.
    void expect_shown(Pixel (*expected)(int x, int y, bool& care)) {
        std::vector<Pixel> got = shown();
        ASSERT_EQ(got.size(), size_t(kWidth) * kHeight);
        int misses = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool care = true;
                Pixel want = probe_->through_visual(backend_->window(), expected(x, y, care));
                Pixel have = got[size_t(y) * kWidth + x];
                if (care && have != want && ++misses <= 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << have
                                  << ", expected " << want;
            }
        EXPECT_EQ(misses, 0);
    }

    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<X11Backend> backend_;
};

Pixel all_a(int x, int y, bool&) { return pattern_a(x, y); }
Pixel all_b(int x, int y, bool&) { return pattern_b(x, y); }

TEST_P(PresentTest, ShowsTheFramebufferAtItsScale) {
    EXPECT_EQ(backend_->uses_shared_memory(), GetParam().shared_memory);
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    backend_->present(screen, Region(screen.bounds()));
    backend_->flush();
    expect_shown(all_a);
}

// Only the damaged rectangles are sent: the rest of the window keeps what it showed
// even though the framebuffer has changed there.
constexpr Rect kDamage1{10, 5, 30, 20};
constexpr Rect kDamage2{100, 70, 120, 90};
Pixel b_in_damage(int x, int y, bool&) {
    return kDamage1.contains({x, y}) || kDamage2.contains({x, y}) ? pattern_b(x, y) : pattern_a(x, y);
}

Pixel b_in_damage_1(int x, int y, bool&) {
    return kDamage1.contains({x, y}) ? pattern_b(x, y) : pattern_a(x, y);
}

TEST_P(PresentTest, SendsOnlyTheDamage) {
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    backend_->present(screen, Region(screen.bounds()));
    backend_->flush();
    paint(screen, pattern_b);
    Region damage(kDamage1);
    damage.add(kDamage2);
    backend_->present(screen, damage);
    backend_->flush();
    expect_shown(b_in_damage);
}

// Damage outside the framebuffer is clipped, not read.
TEST_P(PresentTest, ClipsDamageToTheScreen) {
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    Region damage(Rect{-50, -50, kWidth + 50, kHeight + 50});
    backend_->present(screen, damage);
    backend_->flush();
    expect_shown(all_a);
}

TEST_P(PresentTest, RedrawsExposedPartsFromTheImage) {
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    backend_->present(screen, Region(screen.bounds()));
    backend_->flush();
    // The image must have reached the server before the probe clears: a large one still
    // in transit on the backend's connection would land after the clear.
    backend_->sync();
    probe_->clear_with_exposures(backend_->window());
    std::vector<Pixel> cleared = shown();
    ASSERT_FALSE(cleared.empty());
    EXPECT_EQ(cleared[size_t(kHeight / 2) * kWidth + kWidth / 2], 0u) << "the clear did not happen";
    // The framebuffer changes meanwhile, but an exposure shows what was presented.
    paint(screen, pattern_b);
    backend_->sync();
    InputEvent e;
    EXPECT_FALSE(backend_->poll(e));
    expect_shown(all_a);
}

// A stream of small presents costs far fewer image requests than presents, and the
// screen is current as soon as the backend is waited on.
TEST_P(PresentTest, CoalescesAStreamOfSmallPresents) {
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    backend_->present(screen, Region(screen.bounds()));
    backend_->flush();
    paint(screen, pattern_b);
    const uint64_t before = backend_->image_requests();
    const auto start = std::chrono::steady_clock::now();
    int presents = 0;
    for (int y = 0; y + 3 <= kHeight; y += 3)
        for (int x = 0; x + 4 <= kWidth; x += 4, ++presents)
            backend_->present(screen, Region(Rect{x, y, x + 4, y + 3}));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Every frame that began during the loop may send once, in at most the largest plan.
    const uint64_t frames = uint64_t(elapsed / X11Backend::kFrame) + 1;
    const uint64_t sent = backend_->image_requests() - before;
    EXPECT_LE(sent, frames * x11::kMaxPlannedPieces)
        << presents << " presents in " << frames << " frames";
    EXPECT_LT(sent, uint64_t(presents));
    backend_->wait(0);
    expect_shown(all_b);
}

TEST_P(PresentTest, SendsEveryPresentWhenNotCoalescing) {
    backend_.reset();
    std::string error;
    X11Backend::Tuning tuning;
    tuning.coalesce = false;
    tuning.shared_memory = GetParam().shared_memory;
    backend_ = X11Backend::open({kWidth, kHeight, scale()}, error, tuning);
    ASSERT_NE(backend_, nullptr) << error;
    ASSERT_TRUE(probe_->wait_viewable(backend_->window()));
    backend_->sync();
    backend_->wait(0);
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_b);
    const uint64_t before = backend_->image_requests();
    for (int x = 0; x + 8 <= kWidth; x += 8) {
        backend_->present(screen, Region(Rect{x, 0, x + 8, kHeight}));
        // Each one is on the screen without any flush.
        std::vector<Pixel> got = shown();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[size_t(kHeight - 1) * kWidth + x + 7],
                  probe_->through_visual(backend_->window(), pattern_b(x + 7, kHeight - 1)));
    }
    EXPECT_EQ(backend_->image_requests() - before, uint64_t(kWidth / 8));
}

// The caret is the backend's own: its pixels show inverted while it is on, over
// whatever is presented beneath, and go back to the framebuffer's when it goes off or
// moves. A half period of 100 s keeps each phase still while it is looked at.
constexpr int kHalf = 100000;
constexpr Rect kCaret{20, 10, 22, 26};
constexpr Rect kCaretMoved{60, 40, 62, 56};
Pixel inverted(Pixel p) { return p ^ 0x00FFFFFF; }
Pixel caret_over_a(int x, int y, bool&) {
    return kCaret.contains({x, y}) ? inverted(pattern_a(x, y)) : pattern_a(x, y);
}
Pixel caret_over_damage(int x, int y, bool&) {
    Pixel p = kDamage1.contains({x, y}) ? pattern_b(x, y) : pattern_a(x, y);
    return kCaret.contains({x, y}) ? inverted(p) : p;
}
Pixel moved_caret(int x, int y, bool&) {
    Pixel p = kDamage1.contains({x, y}) ? pattern_b(x, y) : pattern_a(x, y);
    return kCaretMoved.contains({x, y}) ? inverted(p) : p;
}

TEST_P(PresentTest, ShowsTheCaretInvertedWhileItIsOn) {
    ASSERT_TRUE(backend_->blinks_caret());
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    backend_->present(screen, Region(screen.bounds()));
    backend_->set_caret(Region(kCaret), backend_->clock_ms(), kHalf);
    backend_->flush();
    expect_shown(caret_over_a);
    // What is presented beneath it while it is on shows through it inverted.
    ASSERT_FALSE(kDamage1.intersect(kCaret).empty());
    paint(screen, pattern_b);
    backend_->present(screen, Region(kDamage1));
    backend_->flush();
    expect_shown(caret_over_damage);
    backend_->set_caret(Region(kCaretMoved), backend_->clock_ms(), kHalf);
    backend_->flush();
    expect_shown(moved_caret);
    // In its second half period it is off.
    backend_->set_caret(Region(kCaretMoved), backend_->clock_ms() - kHalf, kHalf);
    backend_->flush();
    expect_shown(b_in_damage_1);
    backend_->set_caret(Region(), backend_->clock_ms(), kHalf);
    backend_->flush();
    expect_shown(b_in_damage_1);
}

// A blink that falls due while the backend waits is sent from inside the wait, which
// goes on to its end: an idle session is not woken for it.
TEST_P(PresentTest, BlinksWithinAWaitAndWaitsOn) {
    Surface screen(kWidth, kHeight);
    paint(screen, pattern_a);
    backend_->present(screen, Region(screen.bounds()));
    constexpr int kOnFor = 300, kWait = 600;
    backend_->set_caret(Region(kCaret), backend_->clock_ms() + kOnFor - kHalf, kHalf);
    backend_->flush();
    expect_shown(caret_over_a);
    const uint64_t requests = backend_->image_requests();
    const uint64_t start = backend_->clock_ms();
    backend_->wait(kWait);
    EXPECT_GE(backend_->clock_ms() - start, uint64_t(kWait));
    EXPECT_EQ(backend_->image_requests(), requests) << "a blink sends no pixels";
    expect_shown(all_a);
}

INSTANTIATE_TEST_SUITE_P(Visuals, PresentTest,
                         ::testing::Values(Setup{24, true, 1}, Setup{24, true, 2},
                                           Setup{24, false, 1}, Setup{24, false, 3},
                                           Setup{16, true, 2}, Setup{16, false, 1}),
                         setup_name);

}  // namespace
}  // namespace w16
