// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture resource IDs (":/bitmap/<id>.svg"), named by the role each picture plays.
namespace Pic {
// The four looks of a mailbox lamp.
inline constexpr int kLampFlash = 130;
inline constexpr int kLampShown = 132;
inline constexpr int kLampHidden = 133;
inline constexpr int kLampUnused = 169;

inline constexpr int kPanelLogo = 135;

// The view buttons: "所有信息" and "我的信息", each in its pressed look (the view it selects is
// showing), its released look and disabled.
inline constexpr int kAllPressed = 137;
inline constexpr int kAllReleased = 139;
inline constexpr int kAllDisabled = 140;
inline constexpr int kMinePressed = 136;
inline constexpr int kMineReleased = 138;
inline constexpr int kMineDisabled = 141;

// The panel's close button.
inline constexpr int kCloseUp = 193;
inline constexpr int kCloseDown = 194;
inline constexpr int kCloseDisabled = 195;

inline constexpr int kSplash = 180;

// Dialog background tiles: a faint lattice and faint dots; the query bar's pinstripes.
inline constexpr int kLatticeTile = 145;
inline constexpr int kDotsTile = 148;
inline constexpr int kQueryBarTile = 149;

// The attention-word prompt toggle, up and down, while the prompt is on and off.
inline constexpr int kPromptOnUp = 160;
inline constexpr int kPromptOnDown = 158;
inline constexpr int kPromptOffUp = 161;
inline constexpr int kPromptOffDown = 159;

// Icon resource IDs (":/icon/<id>.svg").
inline constexpr int kProgramIcon = 128;
inline constexpr int kConfirmIcon = 147;
inline constexpr int kSearchIcon = 151;
inline constexpr int kFontIcon = 152;
inline constexpr int kBackIcon = 154;
inline constexpr int kAddContactIcon = 155;
inline constexpr int kDeleteContactIcon = 156;
inline constexpr int kChangeContactIcon = 157;
inline constexpr int kHideNumbersIcon = 158;
inline constexpr int kShowNumbersIcon = 159;
inline constexpr int kCloseIcon = 166;
inline constexpr int kTitleIcon = 168;
inline constexpr int kFindContactIcon = 170;
inline constexpr int kShowAllIcon = 173;
} // namespace Pic
