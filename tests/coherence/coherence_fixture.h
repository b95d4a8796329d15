// A session of the real programs, driven by script lines, with the full-repaint check
// after each line.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <w16/testapi.h>

#include "system/driver.h"

namespace coherence {

// The command line that starts a program of the product on a small fixture of its own
// ("VORMIC" shows a picture, "vcat" a text file).
std::string start_line(const std::string& program);

class Coherence : public ::testing::Test {
protected:
    Coherence();

    // Runs the script's lines one by one; after each, the live screen must equal a repaint
    // from nothing. Returns false (with a failure naming the line) at the first that differs.
    bool run(const std::string& script);
    // The repaint check alone, with what differs as text ("" when nothing does).
    std::string differences();

    w16::test::TestSession session;
    std::unique_ptr<w16::Driver> driver;
};

}  // namespace coherence
