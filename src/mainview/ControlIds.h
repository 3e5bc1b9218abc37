// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Mailboxes.h"

// Controls of the main form. A control's objectName is its role and its ID ("pane1014").
namespace Ctl {
inline constexpr int kFirstLamp = 1000;  // 1000..1006: lamp of mailbox 1..7
inline constexpr int kFirstLabel = 1007; // 1007..1013: label of mailbox 1..7
inline constexpr int kPaneAll = 1014;
inline constexpr int kPaneMine = 1015;
inline constexpr int kLogo = 1016;
inline constexpr int kPaneAllMasked = 1017;
inline constexpr int kPaneMineMasked = 1018;
inline constexpr int kPanelClose = 1023;
inline constexpr int kLine1 = 1024;
inline constexpr int kLine2 = 1025;
inline constexpr int kLine3 = 1026;
inline constexpr int kViewAll = 1038;
inline constexpr int kViewMine = 1039;

inline constexpr int LampId(int mailbox) {
    return 999 + mailbox;
}
inline constexpr int LabelId(int mailbox) {
    return 1006 + mailbox;
}
} // namespace Ctl
