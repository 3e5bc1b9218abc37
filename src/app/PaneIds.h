// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Status bar panes, written by their IDs.
namespace Pane {
inline constexpr int kPrompt = 0;
inline constexpr int kCount = 59398;    // 信息00000条
inline constexpr int kReceiver = 59397; // receiver state
inline constexpr int kPort = 59395;     // port state
inline constexpr int kClock = 59394;    // date and time
inline constexpr int kShare = 59399;    // sharing the feed: 未共享 / 正在连接 / 已共享 / 等待发送 N
} // namespace Pane
