// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program: what cannot be written at exit is told, may be tried again, and the
// messages left over are kept for the next start.
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "mainview/MessagePanes.h"
#include "messages/MessageFlow.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestExitBox : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;
    QList<MessageBox::Request> m_boxes;
    std::function<QMessageBox::StandardButton(const MessageBox::Request&)> m_answer;

    QString Path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // A folder where a file should be: renaming a new file over it fails.
    void Block(const char* name) {
        QFile::remove(Path(name));
        QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(name)));
    }
    void Unblock(const char* name) { QVERIFY(QDir(m_dir->path()).rmdir(QString::fromLatin1(name))); }

    void StartFrame() {
        m_frame = std::make_unique<CMainFrame>();
        m_frame->View()->OnInitialUpdate();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void Send(int mailbox, const QByteArray& text) {
        m_frame->View()->Flow().ProcessRecord(QByteArray(1, char(mailbox)) + '\n' + text);
    }
    // The running numbers of the stored messages, newest first.
    QList<QByteArray> Stored() {
        QList<QByteArray> numbers;
        const auto image = StoreJournal::ReadStoreImage(Path("data.dat")).bytes.value_or(QByteArray());
        for (const auto& message : MessageStoreFormat::Decode(image))
            numbers << message.number;
        return numbers;
    }

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return m_answer ? m_answer(request) : QMessageBox::Ok;
        });
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        Settings settings;
        settings.Mailbox(1) = {"Box1", true, 0};
        QVERIFY(ConfigFile::Save(Path("config.ini"), settings));
        StartFrame();
        m_boxes.clear();
        m_answer = {};
    }

    void cleanup() {
        m_answer = {};
        if (m_frame)
            m_frame->close();
        m_frame.reset();
    }

    void everythingWrittenQuitsWithoutABox() {
        Send(1, "fine");
        m_frame->View()->Config().title = "changed";
        m_frame->close();
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(Stored(), QList<QByteArray>{"0001"});
        Settings saved;
        QCOMPARE(ConfigFile::Load(Path("config.ini"), saved), ConfigFile::LoadResult::Ok);
        QCOMPARE(saved.title, QByteArray("changed"));
    }

    void unwritableSettingsAreToldAndRetried_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retry once writable") << true;
        QTest::newRow("quit anyway") << false;
    }
    void unwritableSettingsAreToldAndRetried() {
        QFETCH(bool, retry);
        m_frame->View()->Config().title = "changed";
        Block("config.ini");
        m_answer = [&](const MessageBox::Request&) {
            if (!retry)
                return QMessageBox::Ignore;
            retry = false; // the second box, if any, quits
            Unblock("config.ini");
            return QMessageBox::Retry;
        };
        const bool retried = retry;
        m_frame->close();
        QCOMPARE(m_boxes.size(), 1);
        const MessageBox::Request& box = m_boxes.first();
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, MessageBox::Icon::Error);
        QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Ignore);
        QVERIFY2(box.text.contains("config.ini"), qPrintable(box.text));
        Settings saved;
        if (retried) {
            QCOMPARE(ConfigFile::Load(Path("config.ini"), saved), ConfigFile::LoadResult::Ok);
            QCOMPARE(saved.title, QByteArray("changed"));
        } else {
            QVERIFY(QFileInfo(Path("config.ini")).isDir());
        }
    }

    // Neither data.dat nor its journal can be written: on quitting anyway, or when a signal ends
    // the program and nobody can answer, the messages are kept and come back at the next start.
    void pendingMessagesComeBackAtTheNextStart_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("quit anyway") << false;
        QTest::newRow("signal") << true;
    }
    void pendingMessagesComeBackAtTheNextStart() {
        QFETCH(bool, bySignal);
        Send(1, "before");
        QTRY_COMPARE(Stored().size(), 1);
        const QString aside = Path("aside.dat");
        QVERIFY(QFile::rename(Path("data.dat"), aside));
        Block("data.dat");
        Block("data.journal");
        Send(1, "pending one");
        Send(1, "pending two");
        if (bySignal)
            m_frame->View()->SetQuitCheck([] { return true; });
        m_answer = [](const MessageBox::Request&) { return QMessageBox::Ignore; };
        m_frame->close();
        m_frame.reset();
        if (bySignal) {
            QVERIFY(m_boxes.isEmpty());
        } else {
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes.first().text.contains("data.dat"), qPrintable(m_boxes.first().text));
        }

        Unblock("data.dat");
        Unblock("data.journal");
        QVERIFY(QFile::rename(aside, Path("data.dat")));
        StartFrame();
        const QString all = m_frame->View()->Panes().Text(MessagePanes::kAll);
        QVERIFY2(all.startsWith("0003  Box1     pending two "), qPrintable(all));
        QVERIFY(all.contains("0002  Box1     pending one "));
        QVERIFY(all.contains("0001  Box1     before "));
        m_frame->close();
        QCOMPARE(Stored(), (QList<QByteArray>{"0003", "0002", "0001"}));
    }
};

QTEST_MAIN(TestExitBox)
#include "tst_exitbox.moc"
