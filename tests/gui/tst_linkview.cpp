#include "app/CommandIds.h"
#include "app/CommandRouter.h"
#include "app/ConfigFile.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "base/DataDirectory.h"
#include "link/SerialLink.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kWaitMs = 20000;

// The master side of a pseudo-terminal: the program's port is its other side.
class PtyMaster {
public:
    PtyMaster() {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0 && ::grantpt(m_fd) == 0 && ::unlockpt(m_fd) == 0)
            m_path = QString::fromLocal8Bit(::ptsname(m_fd));
    }
    ~PtyMaster() { Close(); }
    QString Path() const { return m_path; }
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool Write(QByteArrayView bytes) { return ::write(m_fd, bytes.data(), size_t(bytes.size())) == bytes.size(); }

private:
    int m_fd = -1;
    QString m_path;
};

QString ProcStat(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The pid of a running child of the process with the given command name, or 0.
qint64 ChildNamed(qint64 parent, const QString& name) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // pid (comm) state ppid ...
        const QString stat = ProcStat(pid);
        const qsizetype close = stat.lastIndexOf(u')');
        const QStringList rest = stat.mid(close + 2).split(u' ');
        if (stat.contains(u'(' + name + u')') && rest.size() > 1 && rest[1].toLongLong() == parent && rest[0] != u"Z")
            return pid;
    }
    return 0;
}

// The pseudo-terminal numbers a process holds: as masters (ptmx) and as ports (/dev/pts/N).
QSet<int> PtyIndexes(qint64 pid, bool masters) {
    QSet<int> indexes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (fd.toInt() <= 2)
            continue; // inherited standard streams
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (masters && target == QLatin1String("/dev/ptmx")) {
            QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : info.readAll().split('\n'))
                if (line.startsWith("tty-index:"))
                    indexes.insert(line.mid(10).trimmed().toInt());
        } else if (!masters && target.startsWith(QLatin1String("/dev/pts/"))) {
            indexes.insert(target.mid(9).toInt());
        }
    }
    return indexes;
}
} // namespace

class TestLinkView : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<PtyMaster> m_pty;
    std::unique_ptr<CMainFrame> m_frame;
    QList<MessageBox::Request> m_boxes;

    CMyView* View() { return m_frame->View(); }
    QString PortPane() { return m_frame->PaneText(Pane::kPort); }
    QAction* Command(int id) { return m_frame->Router().Action(id); }

private Q_SLOTS:
    void initTestCase() {
        Pictures::InitResources();
        DataDirectory::SetOverride(m_dir.path());
        m_pty = std::make_unique<PtyMaster>();
        LaunchOptions::Current().noSplash = true;
        LaunchOptions::Current().device = m_pty->Path();
        MessageBox::SetAnswererForTesting([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return QMessageBox::Ok;
        });
        QVERIFY(ConfigFile::Save(m_dir.filePath("config.ini"), Settings()));
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
    }

    void cleanupTestCase() {
        m_frame->close();
        m_frame.reset();
    }

    void opensAtStartUp() {
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开"));
        QVERIFY(View()->IsLinkOpen());
        QVERIFY(!Command(Cmd::kPowerOn)->isEnabled());
        QVERIFY(Command(Cmd::kPowerOff)->isEnabled());
        QVERIFY(m_boxes.isEmpty());
    }

    void bytesWaitWhileReadingIsOff() {
        View()->SetReadingEnabled(false);
        QVERIFY(m_pty->Write("\x01\nwaiting\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(View()->Link().BytesWaiting(), 11, kWaitMs);
        QTest::qWait(50);
        QCOMPARE(View()->Link().BytesWaiting(), 11);
        // Read as soon as reading is back on, without waiting for another byte.
        View()->SetReadingEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(View()->Link().BytesWaiting(), 0, kWaitMs);
    }

    void powerOffAndOn() {
        Command(Cmd::kPowerOff)->trigger();
        QVERIFY(!View()->IsLinkOpen());
        QVERIFY(Command(Cmd::kPowerOn)->isEnabled());
        QVERIFY(!Command(Cmd::kPowerOff)->isEnabled());
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开")); // until the quiet time has passed
        QTRY_COMPARE_WITH_TIMEOUT(PortPane(), QStringLiteral("    已经关机"), kWaitMs);
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开"));
        QVERIFY(View()->IsLinkOpen());
    }

    void portHeldByAnotherProgram() {
        Command(Cmd::kPowerOff)->trigger();
        CSerialLink other;
        QVERIFY(other.OpenPort(m_pty->Path(), 9600));
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 无法打开"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("警告"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Error);
        QCOMPARE(m_boxes[0].text, QStringLiteral("端口“COM1”未发现或者被其他软件占用，无法打开！"));
        m_boxes.clear();
        // Freed: the next 开机 opens it.
        other.CloseLink();
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开"));
    }

    void unpluggedDevice() {
        QVERIFY(View()->IsLinkOpen());
        m_pty->Close();
        QTRY_COMPARE_WITH_TIMEOUT(PortPane(), QStringLiteral("COM1 已经断开"), kWaitMs);
        QVERIFY(!View()->IsLinkOpen());
        QVERIFY(Command(Cmd::kPowerOn)->isEnabled());
        QTest::qWait(200);
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经断开"));
        QVERIFY(m_boxes.isEmpty());
        // Still gone: 开机 reports it like any port that cannot be opened.
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 无法打开"));
        QCOMPARE(m_boxes.size(), 1);
        m_boxes.clear();
    }

    void demoRunsOnTheSimulator() {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PELORIN_MESSAGEBOX", "stderr");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(PELORIN_EXE, {"--data-dir", dir.path(), "--no-splash", "--demo"});
        QVERIFY(program.waitForStarted(kWaitMs));
        qint64 simulator = 0;
        QTRY_VERIFY_WITH_TIMEOUT((simulator = ChildNamed(program.processId(), "pelorin-sim")) != 0, kWaitMs);
        // The program holds open the port of the pseudo-terminal the simulator created.
        QTRY_VERIFY_WITH_TIMEOUT(!PtyIndexes(simulator, true).isEmpty(), kWaitMs);
        const int index = *PtyIndexes(simulator, true).begin();
        QTRY_VERIFY_WITH_TIMEOUT(PtyIndexes(program.processId(), false).contains(index), kWaitMs);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(kWaitMs));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!program.readAllStandardError().contains("无法打开"));
        const QString stat = ProcStat(simulator); // the simulator ended with it
        QVERIFY2(stat.isEmpty() || !stat.contains(QLatin1String("pelorin-sim")), qPrintable(stat));
    }
};

QTEST_MAIN(TestLinkView)
#include "tst_linkview.moc"
