// The headless backend: nothing is shown and input comes from scripts; session time is
// virtual, so waiting costs nothing.
#include "screen/backend.h"

namespace w16 {

namespace {

class HeadlessBackend final : public Backend {
public:
    const char* name() const override { return "headless"; }
    bool real_time() const override { return false; }
    void present(const Surface&, const Region&) override {}
    bool poll(InputEvent&) override { return false; }
    void wait(int) override {}
    void wake() override {}
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace w16
