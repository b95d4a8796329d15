// How much one session holds, as Windows 3.0 bounded it. Past a limit the call fails as
// the Windows call does (a start fails, CreateWindow returns 0, SetTimer returns 0).
#pragma once

#include <cstddef>

namespace w16::limits {

constexpr size_t tasks = 64;
constexpr size_t windows = 4096;  // the desktop not counted
constexpr size_t timers = 16;

}  // namespace w16::limits
