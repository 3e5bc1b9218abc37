// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "app/SplashDlg.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "mainview/MessagePanes.h"
#include "widgets/MessageBox.h"
#include "widgets/MessagePane.h"
#include "widgets/Pictures.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
struct MenuRow {
    QString popup;
    int id; // 0: separator
    QString text;
    QString shortcut;
};

// The menu exactly as the program must show it.
const QList<MenuRow> kMenu = {
    {"查看(&V)", 59392, "工具栏(&T)", ""},
    {"查看(&V)", 59393, "状态栏(&S)", ""},
    {"查看(&V)", 32771, "查询栏(&F)", ""},
    {"查看(&V)", 32790, "控制栏(&C)", ""},
    {"操作(&C)", 32792, "搜索(&F)", ""},
    {"操作(&C)", 0, "", ""},
    {"操作(&C)", 32772, "开机(&O)", ""},
    {"操作(&C)", 32773, "关机(&C)", ""},
    {"操作(&C)", 0, "", ""},
    {"操作(&C)", 32796, "隐藏\tF2", "F2"},
    {"操作(&C)", 32797, "显示\tF3", "F3"},
    {"操作(&C)", 0, "", ""},
    {"操作(&C)", 32788, "清屏", ""},
    {"操作(&C)", 32798, "复制\tCtrl+C", "Ctrl+C"},
    {"操作(&C)", 0, "", ""},
    {"操作(&C)", 32782, "滚屏", ""},
    {"操作(&C)", 32783, "停止滚屏", ""},
    {"操作(&C)", 0, "", ""},
    {"操作(&C)", 32784, "查看工作状态", ""},
    {"设置(&S)", 32775, "存储信息机", ""},
    {"设置(&S)", 0, "", ""},
    {"设置(&S)", 32786, "开启提示音", ""},
    {"设置(&S)", 0, "", ""},
    {"设置(&S)", 32774, "通讯设置(&S)", ""},
    {"设置(&S)", 32801, "保留时间(&T)", ""},
    {"设置(&S)", 0, "", ""},
    {"设置(&S)", 32778, "设置字体(&F)", ""},
    {"设置(&S)", 32785, "背景色(&B)", ""},
    {"设置(&S)", 0, "", ""},
    {"设置(&S)", 32779, "我的信息", ""},
    {"设置(&S)", 0, "", ""},
    {"设置(&S)", 32803, "共享设置(&H)", ""},
    {"常用工具(&T)", 32780, "计算器", ""},
    {"常用工具(&T)", 32781, "记事本", ""},
    {"常用工具(&T)", 0, "", ""},
    {"常用工具(&T)", 32787, "里程表", ""},
    {"常用工具(&T)", 32791, "线路查询", ""},
    {"常用工具(&T)", 0, "", ""},
    {"常用工具(&T)", 32802, "通讯录", ""},
    {"常用工具(&T)", 32793, "区号查询", ""},
    {"帮助(&H)", 32795, "目录和索引......", ""},
    {"帮助(&H)", 0, "", ""},
    {"帮助(&H)", 57664, "关于 Vantrel(&A)...", ""},
};

const QStringList kToolbarLabels = {"搜索", "",     "开机", "关机", "",     "复制", "清屏", "",     "隐藏",
                                    "显示", "",     "滚屏", "",     "我的", "声音", "",     "字体", "背景",
                                    "",     "计算", "记事", "里程", "线路", "通讯", "区号", "",     "帮助"};
const QList<int> kToolbarIds = {32792, 0, 32772, 32773, 0, 32798, 32788, 0,     32796, 32797, 0,     32782, 0,    32779,
                                32786, 0, 32778, 32785, 0, 32780, 32781, 32787, 32791, 32802, 32793, 0,     32795};
} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> m_frame;

    QLabel* Pane(int id) { return m_frame->findChild<QLabel*>(QStringLiteral("pane%1").arg(id)); }

private Q_SLOTS:
    void initTestCase() {
        Pictures::InitResources();
        DataDirectory::SetOverride(m_dir.path());
        LaunchOptions::Current().noSplash = true;
        MessageBox::SetAnswererForTesting([](const MessageBox::Request&) { return QMessageBox::Ok; });
        Settings settings;
        settings.Mailbox(1).name = "Box1";
        settings.Mailbox(1).shown = true;
        settings.Mailbox(1).colour = 0x000000C0;
        settings.Mailbox(2).name = "Box2";
        settings.Mailbox(3).shown = true; // no name: unused, whatever the flag says
        QVERIFY(ConfigFile::Save(m_dir.filePath("config.ini"), settings));
        m_frame = std::make_unique<CMainFrame>();
        m_frame->View()->OnInitialUpdate();
        m_frame->resize(900, 600);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanupTestCase() {
        m_frame->close();
        m_frame.reset();
    }

    void menuMatchesTable() {
        QList<MenuRow> actual;
        for (QAction* popup : m_frame->menuBar()->actions()) {
            for (QAction* item : popup->menu()->actions()) {
                if (item->isSeparator()) {
                    actual.append({popup->text(), 0, "", ""});
                    continue;
                }
                actual.append({popup->text(), item->property(CommandRouter::kIdProperty).toInt(), item->text(),
                               item->shortcut().toString()});
            }
        }
        QCOMPARE(actual.size(), kMenu.size());
        for (int i = 0; i < kMenu.size(); ++i) {
            QCOMPARE(actual[i].popup, kMenu[i].popup);
            QCOMPARE(actual[i].id, kMenu[i].id);
            QCOMPARE(actual[i].text, kMenu[i].text);
            QCOMPARE(actual[i].shortcut, kMenu[i].shortcut);
        }
    }

    void toolbarMatchesTable() {
        QList<QAction*> actions = m_frame->ToolBar()->actions();
        QCOMPARE(actions.size(), kToolbarIds.size());
        for (int slot = 0; slot < actions.size(); ++slot) {
            QAction* action = actions[slot];
            QCOMPARE(action->isSeparator(), kToolbarIds[slot] == 0);
            if (action->isSeparator())
                continue;
            QCOMPARE(action->property(CommandRouter::kIdProperty).toInt(), kToolbarIds[slot]);
            auto* button = qobject_cast<QToolButton*>(m_frame->ToolBar()->widgetForAction(action));
            QVERIFY(button);
            QCOMPARE(button->text(), kToolbarLabels[slot]);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
    }

    void promptsAndTooltips() {
        QAction* copy = m_frame->Router().Action(Cmd::kCopy);
        QCOMPARE(copy->statusTip(), QStringLiteral("复制您所选中的文字 Ctrl+C"));
        QCOMPARE(copy->toolTip(), QStringLiteral("复制 Ctrl+C"));
        QCOMPARE(m_frame->Router().Action(Cmd::kQueryBar)->statusTip(), QStringLiteral("显示/隐藏 查询栏"));
        QCOMPARE(Pane(0)->text(), QStringLiteral("等待指令..."));
    }

    void commandsWithoutHandlerStayDisabled() {
        m_frame->Router().UpdateCommandUi();
        for (int id : {Cmd::kStopScroll, Cmd::kRouteQuery, Cmd::kAreaCodeQuery})
            QVERIFY2(!m_frame->Router().Action(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(m_frame->Router().Action(Cmd::kAbout)->isEnabled());
    }

    void statusPanes() {
        QCOMPARE(Pane(Pane::kCount)->text(), QStringLiteral("信息00000条"));
        QCOMPARE(Pane(Pane::kReceiver)->text(), QStringLiteral("  未检测"));
        const QRegularExpression clock(
            QStringLiteral("^\\d{4,}年\\d\\d月\\d\\d日 星期[日一二三四五六] \\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY2(clock.match(Pane(Pane::kClock)->text()).hasMatch(), qPrintable(Pane(Pane::kClock)->text()));
        // The clock runs.
        const QString before = Pane(Pane::kClock)->text();
        QTRY_VERIFY_WITH_TIMEOUT(Pane(Pane::kClock)->text() != before, 3000);
    }

    // A fixed pane grows when a text needs more room, also after narrower texts have fitted.
    void statusPanesFitTheirTexts_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("count past 99999")
            << int(Pane::kCount)
            << QStringList{"信息00000条", "信息99999条", "信息100000条", "信息00001条", "信息12345678条"};
        QTest::newRow("port: narrower, then wider")
            << int(Pane::kPort)
            << QStringList{"COM1", "COM1 已经断开，等待重新接入", "COM1", "COM1 被其他软件占用，等待释放，等待释放"};
    }
    void statusPanesFitTheirTexts() {
        QFETCH(int, pane);
        QFETCH(QStringList, texts);
        const QString before = Pane(pane)->text();
        for (const QString& text : texts) {
            m_frame->SetPaneText(pane, text);
            QCOMPARE(Pane(pane)->text(), text);
            QVERIFY2(Pane(pane)->width() >= Pane(pane)->sizeHint().width(), qPrintable(text));
        }
        m_frame->SetPaneText(pane, before);
    }

    void queryBarToggle() {
        QAction* command = m_frame->Router().Action(Cmd::kQueryBar);
        QDockWidget* bar = m_frame->QueryBar();
        QCOMPARE(m_frame->dockWidgetArea(bar), Qt::BottomDockWidgetArea);
        QVERIFY(command->isChecked());
        command->trigger();
        QVERIFY(bar->isHidden());
        QVERIFY(!command->isChecked());
        command->trigger();
        QVERIFY(!bar->isHidden());
        QVERIFY(command->isChecked());
        QCOMPARE(m_frame->dockWidgetArea(bar), Qt::BottomDockWidgetArea);
    }

    void mailboxPanel() {
        auto* label1 = m_frame->findChild<QLabel*>("label1007");
        auto* label3 = m_frame->findChild<QLabel*>("label1009");
        QCOMPARE(label1->text(), QStringLiteral("Box1"));
        QVERIFY(label1->isEnabled());
        QCOMPARE(label1->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
        QCOMPARE(label3->text(), QStringLiteral("未使用"));
        QVERIFY(!label3->isEnabled());
        QCOMPARE(label3->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(140, 140, 140));
        const auto image = [&](int lampId) {
            return m_frame->findChild<QLabel*>(QStringLiteral("lamp%1").arg(lampId))->pixmap().toImage();
        };
        QCOMPARE(image(1000), Pictures::Bitmap(132).toImage()); // shown
        QCOMPARE(image(1001), Pictures::Bitmap(133).toImage()); // hidden
        QCOMPARE(image(1002), Pictures::Bitmap(169).toImage()); // unused although its flag is set
    }

    void layoutPanes() {
        CMyView* view = m_frame->View();
        CMessagePane* all = view->Panes().Widget(MessagePanes::kAll);
        QCOMPARE(all->geometry(), QRect(75, 0, view->width() - 75, view->height()));
        for (auto index : {MessagePanes::kAllMasked, MessagePanes::kMine, MessagePanes::kMineMasked})
            QCOMPARE(view->Panes().Widget(index)->size(), QSize(0, 0));
        m_frame->resize(1000, 700);
        QTRY_COMPARE(all->width(), view->width() - 75);
        // Wrapped lines hang 2000 twips to the right of the first line.
        QCOMPARE(all->HangingIndentTwips(), 2000);
    }

    void statusPaneTemplates() {
        CMainFrame frame; // before the view's start-up writes into the panes
        const QList<std::pair<int, QString>> templates = {
            {0, "等待指令..."},       {59398, "信息00000条"}, {59397, "还未检测"},
            {59395, "正在联机。。."}, {59399, "未共享"},
        };
        for (const auto& [id, text] : templates)
            QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("pane%1").arg(id))->text(), text);
        QVERIFY(frame.findChild<QLabel*>("pane59394"));
    }

    void destroyedWhileShown() {
        auto frame = std::make_unique<CMainFrame>();
        frame->View()->OnInitialUpdate();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame.reset(); // without closing first
    }

    void splashClosesOnAnyButton_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }
    void splashClosesOnAnyButton() {
        QFETCH(Qt::MouseButton, button);
        CSplashDlg splash;
        QTimer::singleShot(100, &splash, [&] { QTest::mouseClick(&splash, button, {}, QPoint(10, 10)); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(splash.exec(), int(QDialog::Accepted));
        QVERIFY(timer.elapsed() < CSplashDlg::kTimerMs);
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
