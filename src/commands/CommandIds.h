// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Command IDs of the menu, the toolbar and the accelerators. Each QAction carries its ID.
namespace Cmd {
inline constexpr int kToolbar = 59392;       // 工具栏
inline constexpr int kStatusBar = 59393;     // 状态栏
inline constexpr int kQueryBar = 32771;      // 查询栏
inline constexpr int kPanel = 32790;         // 控制栏
inline constexpr int kSearch = 32792;        // 搜索
inline constexpr int kPowerOn = 32772;       // 开机
inline constexpr int kPowerOff = 32773;      // 关机
inline constexpr int kHideNumbers = 32796;   // 隐藏 F2
inline constexpr int kShowNumbers = 32797;   // 显示 F3
inline constexpr int kClear = 32788;         // 清屏
inline constexpr int kCopy = 32798;          // 复制 Ctrl+C
inline constexpr int kLive = 32782;          // 滚屏
inline constexpr int kStopScroll = 32783;    // 停止滚屏 (no handler)
inline constexpr int kDeviceStatus = 32784;  // 查看工作状态
inline constexpr int kStorageModel = 32775;  // 存储信息机
inline constexpr int kBeepOption = 32786;    // 开启提示音
inline constexpr int kPortSettings = 32774;  // 通讯设置
inline constexpr int kRetention = 32801;     // 保留时间
inline constexpr int kFont = 32778;          // 设置字体
inline constexpr int kBackground = 32785;    // 背景色
inline constexpr int kMyInfo = 32779;        // 我的信息
inline constexpr int kShareSettings = 32803; // 共享设置
inline constexpr int kCalculator = 32780;    // 计算器
inline constexpr int kNotepad = 32781;       // 记事本
inline constexpr int kMileage = 32787;       // 里程表
inline constexpr int kRouteQuery = 32791;    // 线路查询 (no handler)
inline constexpr int kAddressBook = 32802;   // 通讯录
inline constexpr int kAreaCodeQuery = 32793; // 区号查询 (no handler)
inline constexpr int kHelp = 32795;          // 目录和索引
inline constexpr int kAbout = 57664;         // 关于
} // namespace Cmd
