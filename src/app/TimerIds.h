// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Timers of the main view, with their periods in milliseconds.
namespace ViewTimer {
inline constexpr int kStoragePoll = 1;
inline constexpr int kStoragePollMs = 500;
inline constexpr int kLampFlash = 2;
inline constexpr int kLampFlashMs = 30;
inline constexpr int kMarquee = 100;
inline constexpr int kMarqueeMs = 100;
} // namespace ViewTimer

namespace FrameTimer {
inline constexpr int kClock = 1;
inline constexpr int kClockMs = 1000;
} // namespace FrameTimer
