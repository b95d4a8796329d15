// Shows a moving pattern in the x11 backend's window, for a person to look at:
// stripes scroll and a block bounces, painted cell by cell as a console would.
// Keys and clicks are printed as the backend reports them; closing the window or
// Esc ends it.   x11_demo [--scale N] [--seconds S]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/surface.h"
#include "screen/x11/x11_backend.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kCell = 16;

w16::Pixel stripe(int x, int y, int t) {
    int v = ((x + y + t) / 24) & 1 ? 200 : 60;
    return w16::make_pixel(v, (x * 255) / kWidth, (y * 255) / kHeight);
}

}  // namespace

int main(int argc, char** argv) {
    w16::BackendOptions options{kWidth, kHeight, 1};
    double seconds = 0;  // 0: until closed
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) options.scale = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: x11_demo [--scale N] [--seconds S]\n");
            return 2;
        }
    }
    std::string error;
    auto backend = w16::make_x11_backend(options, error);
    if (!backend) {
        std::fprintf(stderr, "x11_demo: %s\n", error.c_str());
        return 2;
    }
    w16::Surface screen(kWidth, kHeight);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int bx = 40, by = 30, dx = 3, dy = 2, frame = 0;
    for (;;) {
        w16::InputEvent e;
        while (backend->poll(e)) {
            switch (e.kind) {
            case w16::InputEvent::Kind::quit: return 0;
            case w16::InputEvent::Kind::key:
                std::printf("key %s vk %#04x ch %#04x%s%s%s\n", e.down ? "down" : "up  ", e.vk,
                            e.ch, e.shift ? " shift" : "", e.ctrl ? " ctrl" : "", e.alt ? " alt" : "");
                if (e.down && e.vk == 0x1B) return 0;
                break;
            case w16::InputEvent::Kind::mouse_button:
                std::printf("button %d %s at %d,%d\n", e.button, e.down ? "down" : "up", e.x, e.y);
                break;
            default: break;
            }
        }
        if (seconds > 0 && Clock::now() - start > std::chrono::duration<double>(seconds)) return 0;

        // Every cell is repainted and presented on its own; the backend coalesces.
        bx += dx;
        by += dy;
        if (bx < 0 || bx + 96 > kWidth) dx = -dx;
        if (by < 0 || by + 64 > kHeight) dy = -dy;
        for (int cy = 0; cy < kHeight; cy += kCell)
            for (int cx = 0; cx < kWidth; cx += kCell) {
                for (int y = cy; y < cy + kCell; ++y)
                    for (int x = cx; x < cx + kCell; ++x) {
                        bool in_block = x >= bx && x < bx + 96 && y >= by && y < by + 64;
                        screen.pixels()[size_t(y) * kWidth + size_t(x)] =
                            in_block ? w16::make_pixel(255, 255, 255) : stripe(x, y, frame * 2);
                    }
                backend->present(screen, w16::Region(w16::Rect{cx, cy, cx + kCell, cy + kCell}));
            }
        if (++frame % 60 == 0) backend->set_title("w16 demo, frame " + std::to_string(frame));
        backend->wait(16);
    }
}
