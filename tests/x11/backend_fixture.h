// A backend on a private Xvfb, its window shown and its first exposure taken in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/x11/x11_backend.h"
#include "x11/xvfb_fixture.h"

namespace w16::testing {

class BackendTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    static constexpr int kScale = 2;

    void SetUp() override {
        if (find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<Xvfb>();
        ASSERT_TRUE(server_->running());
        probe_ = std::make_unique<Probe>(server_->display());
        ASSERT_NE(probe_->display(), nullptr);
        std::string error;
        backend_ = X11Backend::open({kWidth, kHeight, kScale}, error);
        ASSERT_NE(backend_, nullptr) << error;
        ASSERT_TRUE(probe_->wait_viewable(backend_->window()));
        drain();
    }

    // Every event the backend has now, after the server has sent all it will.
    std::vector<InputEvent> drain() {
        backend_->sync();
        std::vector<InputEvent> out;
        InputEvent e;
        while (backend_->poll(e)) out.push_back(e);
        return out;
    }

    // Runs xdotool with these arguments; skips the test when xdotool is missing.
    void xdotool(const std::vector<std::string>& args) {
        if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(run_program(argv), 0) << "xdotool " << args.front();
    }

    std::string window_id() const { return std::to_string(backend_->window()); }

    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<X11Backend> backend_;
};

}  // namespace w16::testing
