// The x11 backend: one X window, of the screen's size times the scale, shows the
// framebuffer; its keyboard and mouse events are the session's input.
//
// Presenting is coalesced: present() converts the damaged pixels into the window's
// image at once, but sends them to the server at most once a frame (kFrame). What is
// held back goes out at the first poll() after the frame has passed, and at once in
// wait(), since a session that waits is idle and its screen must be current.
//
// The caret is blinked here: the server inverts its cell in the window, and a blink that
// falls due during a wait is sent from inside it, so an idle session with a caret is
// not woken for it. The image never holds the caret.
//
// Key events carry the character only when the key goes down. A key that types a
// character but has no virtual-key code on a US keyboard (the national letters) comes
// with vk 0; one with neither (Super, media keys) is not reported. Keys held when the
// window loses the keyboard are reported released then. The wheel's buttons are
// reported as notches, which the session turns into scroll-bar lines. Titles are
// Windows Latin 1, as window texts are. The clipboard is the X CLIPBOARD selection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "screen/backend.h"
#include "screen/surface.h"

namespace w16 {

class X11Backend final : public Backend {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    struct Tuning {
        bool coalesce = true;       // false: every present() goes to the server at once
        bool shared_memory = true;  // false: never use MIT-SHM
    };

    // nullptr with error set when the display cannot be opened or the options do not fit.
    static std::unique_ptr<X11Backend> open(const BackendOptions& options, std::string& error,
                                            const Tuning& tuning);
    static std::unique_ptr<X11Backend> open(const BackendOptions& options, std::string& error) {
        return open(options, error, Tuning{});
    }
    ~X11Backend() override;

    const char* name() const override { return "x11"; }
    bool real_time() const override { return true; }
    void present(const Surface& screen, const Region& damage) override;
    bool poll(InputEvent& event) override;
    void wait(int timeout_ms) override;
    void wake() override;
    bool blinks_caret() const override { return true; }
    void set_caret(const Region& area, uint64_t epoch_ms, int half_ms) override;
    void watch_input(int fd) override;
    void set_title(const std::string& title) override;
    void set_cursor(const CursorImage& picture) override;
    void offer_clipboard(const std::optional<std::string>& text) override;
    std::optional<std::string> fetch_clipboard() override;
    std::string lost_reason() const override;

    // present() for a framebuffer of width x height pixels, stride pixels a row.
    void present_pixels(const Pixel* pixels, int width, int height, int stride,
                        const Region& damage);
    // Sends what present() held back now.
    void flush();
    // Returns once the server has carried out every request sent so far.
    void sync();
    unsigned long window() const;
    bool uses_shared_memory() const;
    // Image requests sent so far, for presents and for exposures.
    uint64_t image_requests() const;

    struct Impl;
    explicit X11Backend(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace w16
