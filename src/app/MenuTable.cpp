// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuTable.h"

#include "commands/CommandIds.h"

#include <QHash>

namespace MenuTable {
namespace {
Item Command(int id, const QString& text, bool checkable = false, const QKeySequence& key = {}) {
    return Item{id, text, key, checkable};
}
Item Separator() {
    return Item{};
}
} // namespace

const QList<Popup>& Menu() {
    static const QList<Popup> menu = {
        {QStringLiteral("查看(&V)"),
         {
             Command(Cmd::kToolbar, QStringLiteral("工具栏(&T)"), true),
             Command(Cmd::kStatusBar, QStringLiteral("状态栏(&S)"), true),
             Command(Cmd::kQueryBar, QStringLiteral("查询栏(&F)"), true),
             Command(Cmd::kPanel, QStringLiteral("控制栏(&C)"), true),
         }},
        {QStringLiteral("操作(&C)"),
         {
             Command(Cmd::kSearch, QStringLiteral("搜索(&F)")),
             Separator(),
             Command(Cmd::kPowerOn, QStringLiteral("开机(&O)")),
             Command(Cmd::kPowerOff, QStringLiteral("关机(&C)")),
             Separator(),
             Command(Cmd::kHideNumbers, QStringLiteral("隐藏\tF2"), false, QKeySequence(Qt::Key_F2)),
             Command(Cmd::kShowNumbers, QStringLiteral("显示\tF3"), false, QKeySequence(Qt::Key_F3)),
             Separator(),
             Command(Cmd::kClear, QStringLiteral("清屏")),
             Command(Cmd::kCopy, QStringLiteral("复制\tCtrl+C"), false, QKeySequence(Qt::CTRL | Qt::Key_C)),
             Separator(),
             Command(Cmd::kLive, QStringLiteral("滚屏"), true),
             Command(Cmd::kStopScroll, QStringLiteral("停止滚屏")),
             Separator(),
             Command(Cmd::kDeviceStatus, QStringLiteral("查看工作状态")),
         }},
        {QStringLiteral("设置(&S)"),
         {
             Command(Cmd::kStorageModel, QStringLiteral("存储信息机"), true),
             Separator(),
             Command(Cmd::kBeepOption, QStringLiteral("开启提示音"), true),
             Separator(),
             Command(Cmd::kPortSettings, QStringLiteral("通讯设置(&S)")),
             Command(Cmd::kRetention, QStringLiteral("保留时间(&T)")),
             Separator(),
             Command(Cmd::kFont, QStringLiteral("设置字体(&F)")),
             Command(Cmd::kBackground, QStringLiteral("背景色(&B)")),
             Separator(),
             Command(Cmd::kMyInfo, QStringLiteral("我的信息")),
             Separator(),
             Command(Cmd::kShareSettings, QStringLiteral("共享设置(&H)")),
         }},
        {QStringLiteral("常用工具(&T)"),
         {
             Command(Cmd::kCalculator, QStringLiteral("计算器")),
             Command(Cmd::kNotepad, QStringLiteral("记事本")),
             Separator(),
             Command(Cmd::kMileage, QStringLiteral("里程表")),
             Command(Cmd::kRouteQuery, QStringLiteral("线路查询")),
             Separator(),
             Command(Cmd::kAddressBook, QStringLiteral("通讯录")),
             Command(Cmd::kAreaCodeQuery, QStringLiteral("区号查询")),
         }},
        {QStringLiteral("帮助(&H)"),
         {
             Command(Cmd::kHelp, QStringLiteral("目录和索引......")),
             Separator(),
             Command(Cmd::kAbout, QStringLiteral("关于 Vantrel(&A)...")),
         }},
    };
    return menu;
}

const QList<ToolbarSlot>& Toolbar() {
    static const QList<ToolbarSlot> slots = {
        {Cmd::kSearch, QStringLiteral("搜索")},
        {0, {}},
        {Cmd::kPowerOn, QStringLiteral("开机")},
        {Cmd::kPowerOff, QStringLiteral("关机")},
        {0, {}},
        {Cmd::kCopy, QStringLiteral("复制")},
        {Cmd::kClear, QStringLiteral("清屏")},
        {0, {}},
        {Cmd::kHideNumbers, QStringLiteral("隐藏")},
        {Cmd::kShowNumbers, QStringLiteral("显示")},
        {0, {}},
        {Cmd::kLive, QStringLiteral("滚屏")},
        {0, {}},
        {Cmd::kMyInfo, QStringLiteral("我的")},
        {Cmd::kBeepOption, QStringLiteral("声音")},
        {0, {}},
        {Cmd::kFont, QStringLiteral("字体")},
        {Cmd::kBackground, QStringLiteral("背景")},
        {0, {}},
        {Cmd::kCalculator, QStringLiteral("计算")},
        {Cmd::kNotepad, QStringLiteral("记事")},
        {Cmd::kMileage, QStringLiteral("里程")},
        {Cmd::kRouteQuery, QStringLiteral("线路")},
        {Cmd::kAddressBook, QStringLiteral("通讯")},
        {Cmd::kAreaCodeQuery, QStringLiteral("区号")},
        {0, {}},
        {Cmd::kHelp, QStringLiteral("帮助")},
    };
    return slots;
}

Prompt PromptFor(int id) {
    static const QHash<int, QString> table = {
        {Cmd::kQueryBar, QStringLiteral("显示/隐藏 查询栏")},
        {Cmd::kPowerOn, QStringLiteral("信息机开机\n开机")},
        {Cmd::kPowerOff, QStringLiteral("信息机关机\n关机")},
        {Cmd::kPortSettings, QStringLiteral("设置通讯端口\n通讯设置")},
        {Cmd::kStorageModel, QStringLiteral("设置存储/非存储信息机机型")},
        {Cmd::kFont, QStringLiteral("显示文字字体设置\n设置字体")},
        {Cmd::kMyInfo, QStringLiteral("设置“我的信息”\n我的信息")},
        {Cmd::kShareSettings, QStringLiteral("把收到的信息共享到代理服务器\n共享设置")},
        {Cmd::kCalculator, QStringLiteral("计算器\n计算器")},
        {Cmd::kNotepad, QStringLiteral("记事本\n记事本")},
        {Cmd::kLive, QStringLiteral("屏幕滚动\n滚屏")},
        {Cmd::kStopScroll, QStringLiteral("停止滚屏\n停止滚屏")},
        {Cmd::kDeviceStatus, QStringLiteral("检测信息机状态\n查看工作状态")},
        {Cmd::kBackground, QStringLiteral("设置显示背景色\n背景色")},
        {Cmd::kBeepOption, QStringLiteral("选中后每条信息都发出提示声音\n开启提示音")},
        {Cmd::kMileage, QStringLiteral("显示全国国道里程表\n里程表")},
        {Cmd::kClear, QStringLiteral("清除屏幕显示\n清除屏幕显示")},
        {Cmd::kPanel, QStringLiteral("显示或隐藏控制栏\n显隐控制栏")},
        {Cmd::kRouteQuery, QStringLiteral("全国国道线路查询\n线路查询")},
        {Cmd::kSearch, QStringLiteral("打开详细搜索\n搜索")},
        {Cmd::kAreaCodeQuery, QStringLiteral("电话区号查询\n区号查询")},
        {Cmd::kHelp, QStringLiteral("使用帮助\n使用帮助")},
        {Cmd::kHideNumbers, QStringLiteral("隐藏电话号码\n隐藏电话号码")},
        {Cmd::kShowNumbers, QStringLiteral("显示电话号码\n显示电话号码")},
        {Cmd::kCopy, QStringLiteral("复制您所选中的文字 Ctrl+C\n复制 Ctrl+C")},
        {Cmd::kRetention, QStringLiteral("设置信息保留时间\n设置信息保留时间")},
        {Cmd::kAddressBook, QStringLiteral("通讯录\n通讯录")},
        {Cmd::kToolbar, QStringLiteral("显示或隐藏工具栏\n显隐工具栏")},
        {Cmd::kStatusBar, QStringLiteral("显示或隐藏状态栏\n显隐状态栏")},
        {Cmd::kAbout, QStringLiteral("显示程序信息、版本号和版权\n关于")},
    };
    const QString text = table.value(id);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    if (newline < 0)
        return Prompt{text, {}};
    return Prompt{text.left(newline), text.mid(newline + 1)};
}

} // namespace MenuTable
