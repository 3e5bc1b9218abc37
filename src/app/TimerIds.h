// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The periods of the main view's and the main frame's timers, in milliseconds. The storage
// model's poll and the lamp flash keep theirs with the receiver session and the mailbox panel.
namespace ViewTimer {
inline constexpr int kMarqueeMs = 100;
} // namespace ViewTimer

namespace FrameTimer {
inline constexpr int kClockMs = 1000;
inline constexpr int kClockLateMs = 2; // how long after a second begins the clock shows it
} // namespace FrameTimer
