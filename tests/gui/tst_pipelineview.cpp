// SPDX-License-Identifier: GPL-3.0-or-later
// Messages in the main view: what the panes, the panel and the status bar show, and what the
// pane commands do.
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/NegatedFile.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "mainview/MessagePanes.h"
#include "messages/AttentionTable.h"
#include "messages/MessageFlow.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"
#include "support/TestSupport.h"
#include "widgets/BitmapButton.h"
#include "widgets/MessageBox.h"
#include "widgets/MessagePane.h"
#include "widgets/Pickers.h"
#include "widgets/Pictures.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr quint32 kAttention = 0x00008000; // green
constexpr quint32 kBox1Colour = 0x000000C0;

QColor Ref(quint32 ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}
} // namespace

class TestPipelineView : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;

    CMyView* View() { return m_frame ? m_frame->View() : m_view; }
    CMyView* m_view = nullptr; // a view without a main window
    QString Text(MessagePanes::Index pane) { return View()->Panes().Text(pane); }
    void Send(int mailbox, const QByteArray& text) {
        View()->Flow().ProcessRecord(QByteArray(1, char(mailbox)) + '\n' + text);
    }
    void Command(int id) { m_frame->Router().Action(id)->trigger(); }
    template <typename T> T* Find(const QString& name) { return m_frame->findChild<T*>(name); }
    // What is stored: data.dat and the journal beside it.
    QList<MessageStoreFormat::Message> Stored() {
        return MessageStoreFormat::Decode(
            StoreJournal::ReadStoreImage(m_dir->filePath("data.dat")).bytes.value_or(QByteArray()));
    }

    void StartFrame() {
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
        m_frame->resize(900, 600);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // The look of the message that contains the needle.
    MessagePaneEntry FormatOf(MessagePanes::Index pane, const QString& needle) {
        const CMessagePane* widget = View()->Panes().Widget(pane);
        for (qsizetype i = 0; i < widget->Count(); ++i) {
            if (widget->Entry(i).text.contains(needle))
                return widget->Entry(i);
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() { PrepareProgramForTests(); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        Settings settings;
        settings.Mailbox(1) = {"Box1", true, kBox1Colour};
        settings.Mailbox(2) = {"Box2", false, 0x00C00000};
        settings.Mailbox(3) = {"Box3", true, 0};
        settings.attentionColour = kAttention;
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        const QList<AttentionWord> words = {{"hot", true, {}}, {"cold", false, {}}};
        QVERIFY(NegatedFile::Write(m_dir->filePath("attentionword.dat"), AttentionWordFormat::Encode(words)));
        StartFrame();
    }

    void cleanup() {
        if (m_frame)
            m_frame->close();
        m_frame.reset();
        Pickers::SetColorAnswerForTesting({});
    }

    // The start-up purge waits until the window has painted: today's messages are in the panes
    // before it, and the old ones leave data.dat after it.
    void startUpPurgesOnceTheWindowHasPainted() {
        cleanup();
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray stored = MessageStoreFormat::EncodeRecord(1, false, 7, "Box1", "today's message", now);
        stored += MessageStoreFormat::EncodeRecord(1, false, 6, "Box1", "an old message", now.addDays(-40));
        QVERIFY(TestSupport::WriteFile(m_dir->filePath("data.dat"), stored));
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
        QVERIFY(Text(MessagePanes::kAll).startsWith("0007  Box1     today's message"));
        QCOMPARE(Stored().size(), 2);
        m_frame->show();
        QTRY_COMPARE(Stored().size(), 1);
        QCOMPARE(Stored().constFirst().number, QByteArray("0007"));
    }

    void messagesGoToTheirPanes() {
        Send(1, "Hello 13812345678");
        Send(2, "cold call 010-5555666"); // hidden mailbox: counted and stored only
        Send(3, "hot news");
        QCOMPARE(View()->Flow().Counter(), 3);
        QCOMPARE(Find<QLabel>("pane59398")->text(), QStringLiteral("信息00003条"));

        const QString all = Text(MessagePanes::kAll);
        QVERIFY2(all.startsWith("0003  Box3     hot news "), qPrintable(all));
        QVERIFY(all.contains(QRegularExpression("\n\n0001  Box1     Hello 13812345678 \\d\\d:\\d\\d:\\d\\d\n\n$")));
        QVERIFY(!all.contains("cold"));
        QVERIFY(Text(MessagePanes::kAllMasked).contains("Hello *********** "));
        QVERIFY(Text(MessagePanes::kMine).startsWith("0003  Box3     hot news"));
        QVERIFY(!Text(MessagePanes::kMine).contains("Hello"));
        QVERIFY(Text(MessagePanes::kMineMasked).contains("hot news"));

        // A matched message is underlined in the attention colour, the others in their mailbox's.
        const MessagePaneEntry hot = FormatOf(MessagePanes::kAll, "hot news");
        QCOMPARE(hot.colour, Ref(kAttention));
        QVERIFY(hot.underline);
        const MessagePaneEntry hello = FormatOf(MessagePanes::kAll, "Hello");
        QCOMPARE(hello.colour, Ref(kBox1Colour));
        QVERIFY(!hello.underline);

        QTRY_COMPARE(Stored().size(), 3); // the writer's thread journals them
        const auto stored = Stored();
        QCOMPARE(stored[1].mailbox, 2);
        QVERIFY(stored[1].matched);
        QCOMPARE(stored[1].body, QByteArray("Box2     cold call 010-5555666"));
    }

    void namingBannerAndUnusedMailboxes() {
        Send(4, "######Four######");
        auto* label = Find<QLabel>("label1010");
        QCOMPARE(label->text(), QStringLiteral("Four"));
        QVERIFY(label->isEnabled());
        QCOMPARE(View()->Flow().Counter(), 1);
        QVERIFY(Text(MessagePanes::kAll).startsWith("0001  Four     ######Four######"));

        Send(6, "!!Road closed");
        Send(7, "!!Detour");
        QCOMPARE(View()->Flow().BannerText(), QByteArray(100, ' ') + "Road closed" + QByteArray(40, ' ') + "Detour");
        QCOMPARE(View()->Flow().Counter(), 1);

        // A message for an unused mailbox only flashes its lamp.
        auto* lamp = Find<QLabel>("lamp1004");
        Send(5, "nobody listens");
        QCOMPARE(lamp->pixmap().toImage(), Pictures::Bitmap(130).toImage());
        QTRY_COMPARE(lamp->pixmap().toImage(), Pictures::Bitmap(169).toImage());
        QCOMPARE(View()->Flow().Counter(), 1);
        QTRY_COMPARE(Stored().size(), 1);
    }

    void frozenDisplayCatchesUp() {
        Send(1, "before hot");
        Command(Cmd::kLive);
        QVERIFY(!m_frame->Router().Action(Cmd::kLive)->isChecked());
        Send(1, "one");
        Send(3, "two hot");
        Send(1, "three");
        QVERIFY(Text(MessagePanes::kAll).startsWith("0001"));
        Command(Cmd::kLive);
        QVERIFY(m_frame->Router().Action(Cmd::kLive)->isChecked());
        const QString all = Text(MessagePanes::kAll);
        QVERIFY2(all.startsWith("0004  Box1     three"), qPrintable(all));
        QVERIFY(all.indexOf("two hot") < all.indexOf("0001"));
        QVERIFY(all.contains(QRegularExpression("^0004  Box1     three \\d\\d:\\d\\d:\\d\\d\n\n0003  ")));
        QVERIFY(Text(MessagePanes::kMine).startsWith("0003  Box3     two hot"));
        // Colours and underlines give way to the defaults.
        QCOMPARE(FormatOf(MessagePanes::kAll, "before hot").colour, QColor(Qt::black));
        QVERIFY(!FormatOf(MessagePanes::kAll, "two hot").underline);
        QCOMPARE(FormatOf(MessagePanes::kMine, "two hot").colour, Ref(kAttention));
    }

    void copyTakesThePlainPane() {
        Send(1, "call 13812345678");
        Command(Cmd::kHideNumbers);
        QCOMPARE(View()->Panes().Widget(MessagePanes::kAllMasked)->x(), 75);
        QCOMPARE(View()->Panes().Widget(MessagePanes::kAll)->size(), QSize(0, 0));
        QVERIFY(!m_frame->Router().Action(Cmd::kHideNumbers)->isEnabled());
        QVERIFY(m_frame->Router().Action(Cmd::kShowNumbers)->isEnabled());
        QGuiApplication::clipboard()->clear();
        Command(Cmd::kCopy);
        QCOMPARE(QGuiApplication::clipboard()->text(), Text(MessagePanes::kAll));
        QVERIFY(QGuiApplication::clipboard()->text().contains("13812345678"));
        Command(Cmd::kShowNumbers);
        QCOMPARE(View()->Panes().Widget(MessagePanes::kAll)->x(), 75);
    }

    void viewButtonsAndPanel() {
        auto* mine = Find<CBitmapButton>("button1039");
        auto* all = Find<CBitmapButton>("button1038");
        QTest::mouseClick(mine, Qt::LeftButton);
        QCOMPARE(View()->Panes().Widget(MessagePanes::kMine)->geometry().left(), 75);
        QCOMPARE(mine->UpBitmap(), 136);
        QCOMPARE(all->UpBitmap(), 139);
        QTest::mouseClick(mine, Qt::LeftButton); // already there: nothing changes
        QCOMPARE(mine->UpBitmap(), 136);
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(all->UpBitmap(), 137);
        QCOMPARE(mine->UpBitmap(), 138);

        QTest::mouseClick(Find<CBitmapButton>("button1023"), Qt::LeftButton);
        QVERIFY(!Find<QLabel>("label1007")->isVisible());
        QCOMPARE(View()->Panes().Widget(MessagePanes::kAll)->x(), 0);
        QVERIFY(!m_frame->Router().Action(Cmd::kPanel)->isChecked());
        Command(Cmd::kPanel);
        QVERIFY(Find<QLabel>("label1007")->isVisible());
        QCOMPARE(View()->Panes().Widget(MessagePanes::kAll)->x(), 75);
    }

    void lampClickShowsAndReloads() {
        Send(2, "hidden one");
        Send(1, "shown one");
        QVERIFY(!Text(MessagePanes::kAll).contains("hidden one"));
        QTest::mouseClick(Find<QLabel>("lamp1001"), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("lamp1001")->pixmap().toImage(), Pictures::Bitmap(132).toImage());
        QVERIFY(Text(MessagePanes::kAll).contains("hidden one"));
        QCOMPARE(FormatOf(MessagePanes::kAll, "shown one").colour, QColor(Qt::black));

        Command(Cmd::kClear);
        for (auto pane : {MessagePanes::kAll, MessagePanes::kAllMasked, MessagePanes::kMine, MessagePanes::kMineMasked})
            QVERIFY(Text(pane).isEmpty());
        QCOMPARE(View()->Flow().Counter(), 2);                       // the store and the counter stay
        QTest::mouseClick(Find<QLabel>("lamp1001"), Qt::LeftButton); // hide again: reloads
        QVERIFY(Text(MessagePanes::kAll).contains("shown one"));
        QVERIFY(!Text(MessagePanes::kAll).contains("hidden one"));
        // An unused mailbox's lamp stays unused.
        QTest::mouseClick(Find<QLabel>("lamp1006"), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("lamp1006")->pixmap().toImage(), Pictures::Bitmap(169).toImage());
    }

    void labelClickPicksColour() {
        int asked = 0;
        Pickers::SetColorAnswerForTesting([&] {
            ++asked;
            return std::optional<QColor>(QColor(10, 20, 30));
        });
        QTest::mouseClick(Find<QLabel>("label1007"), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(Find<QLabel>("label1007")->palette().color(QPalette::WindowText), QColor(10, 20, 30));
        Send(1, "in the new colour");
        QCOMPARE(FormatOf(MessagePanes::kAll, "in the new colour").colour, QColor(10, 20, 30));
        QTest::mouseClick(Find<QLabel>("label1013"), Qt::LeftButton); // unused: no dialog
        QCOMPARE(asked, 1);
    }

    void restartShowsTodayAndContinues() {
        Send(1, "first");
        Send(3, "second hot");
        m_frame->close();
        m_frame.reset();
        StartFrame();
        QCOMPARE(View()->Flow().Counter(), 2);
        QCOMPARE(Find<QLabel>("pane59398")->text(), QStringLiteral("信息00002条"));
        QVERIFY(Text(MessagePanes::kAll).startsWith("0002  Box3     second hot "));
        QVERIFY(Text(MessagePanes::kMine).contains("second hot"));
        Send(1, "third");
        QTRY_COMPARE(Stored().value(0).number, QByteArray("0003"));
    }

    void viewStandsAlone() {
        // Without a main window: the view tells the status bar and the caption through signals
        // and changes command states through the router it is given.
        Send(1, "before");
        m_frame->close();
        m_frame.reset();
        CommandRouter router;
        QAction* live = router.Add(Cmd::kLive, QStringLiteral("live"), &router);
        live->setCheckable(true);
        CMyView view(router);
        m_view = &view;
        view.BindCommands(router);
        QSignalSpy panes(&view, &CMyView::StatusPaneChanged);
        QSignalSpy captions(&view, &CMyView::CaptionChanged);
        bool quitting = true;
        view.SetQuitCheck([&] { return quitting; });
        view.OnInitialUpdate();
        QVERIFY(live->isChecked());
        QVERIFY(!view.IsLinkOpen()); // asked to end: the link is not opened
        QVERIFY(panes.contains(QList<QVariant>{Pane::kCount, QStringLiteral("信息00001条")}));
        Send(1, "after");
        QCOMPARE(panes.last(), (QList<QVariant>{Pane::kCount, QStringLiteral("信息00002条")}));
        QTRY_VERIFY(!captions.isEmpty());
        view.OnDestroy();
        m_view = nullptr;
    }

    void unwritableStoreLosesNothing() {
        Send(1, "kept before");
        const QString path = m_dir->filePath("data.dat");
        const QString aside = m_dir->filePath("aside.dat");
        QVERIFY(QFile::rename(path, aside));
        // Nothing can be written now, neither data.dat nor the journal beside it.
        QVERIFY(QDir(m_dir->path()).mkdir("data.dat"));
        // The writer thread opens the journal with its first append, which may still be on its way.
        QTRY_VERIFY(QFile::exists(m_dir->filePath("data.journal")));
        QVERIFY(QFile::remove(m_dir->filePath("data.journal")));
        QVERIFY(QDir(m_dir->path()).mkdir("data.journal"));
        Send(1, "while failing one");
        Send(3, "while failing two");
        QVERIFY(Text(MessagePanes::kAll).startsWith("0003  Box3     while failing two"));
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>("pane0")->text().contains("data.dat"), 30'000);
        QVERIFY(QDir(m_dir->path()).rmdir("data.dat"));
        QVERIFY(QDir(m_dir->path()).rmdir("data.journal"));
        QVERIFY(QFile::rename(aside, path));
        Send(1, "after");
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>("pane0")->text(), QStringLiteral("等待指令..."), 30'000);
        const auto numbers = [this] {
            QStringList numbers;
            for (const auto& message : Stored())
                numbers << QString::fromLatin1(message.number);
            return numbers;
        };
        QTRY_COMPARE(numbers(), (QStringList{"0004", "0003", "0002", "0001"}));
    }
};

QTEST_MAIN(TestPipelineView)
#include "tst_pipelineview.moc"
