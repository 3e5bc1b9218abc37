// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a user starts it: a first start gets the delivered settings file, options are
// read before any window, and SIGTERM or SIGINT end it the normal way, with the settings written.
#include "base/ConfigFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
constexpr int kConfigSize = 8 * 2 + 127;

void StartProgram(QProcess& program, const QString& dataDir, const QStringList& extra = {},
                  const QString& executable = PELORIN_EXE) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PELORIN_MESSAGEBOX", "stderr");
    program.setProcessEnvironment(env);
    program.start(executable, QStringList{"--data-dir", dataDir} + extra);
    QVERIFY(program.waitForStarted());
}

// Start-up has reached the settings: a first start leaves the delivered config.ini in the data
// directory.
void WaitForStartup(const QString& dataDir) {
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(dataDir).filePath("config.ini")), 30000);
}

// A copy of the program in a folder of its own, with a delivered config.ini where it is given.
QString InstallProgram(const QString& root, const QString& deliveredAt, const QByteArray& delivered) {
    const QString program = root + "/bin/pelorin";
    QDir().mkpath(root + "/bin");
    if (!QFile::copy(PELORIN_EXE, program))
        return {};
    if (!deliveredAt.isEmpty()) {
        QDir().mkpath(QFileInfo(root + "/" + deliveredAt).path());
        if (!TestSupport::WriteFile(root + "/" + deliveredAt, delivered))
            return {};
    }
    return program;
}
} // namespace

class TestStartStop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalEndsNormally_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringList{"--no-splash"};
        QTest::newRow("SIGINT") << int(SIGINT) << QStringList{"--no-splash"};
        QTest::newRow("SIGTERM during the splash") << int(SIGTERM) << QStringList{};
    }
    void signalEndsNormally() {
        QFETCH(int, signal);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        QProcess program;
        StartProgram(program, dir.path(), options);
        WaitForStartup(dir.path());
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QByteArray config = TestSupport::ReadFile(dir.filePath("config.ini"));
        QCOMPARE(config.size(), kConfigSize);
        QVERIFY(config.startsWith(QByteArray("\r\n").repeated(8)));
    }

    // A first start copies the delivered config.ini into the data directory, as an installer
    // would; the program finds it beside itself or in the installed share folder. Only when
    // neither holds one is the missing file reported.
    void firstStart_data() {
        QTest::addColumn<QString>("deliveredAt");
        QTest::addColumn<bool>("ownConfig"); // the data directory already has one
        QTest::addColumn<bool>("copied");
        QTest::newRow("beside the program") << "bin/config.ini" << false << true;
        QTest::newRow("installed share folder") << "share/pelorin/config.ini" << false << true;
        QTest::newRow("the data directory's own") << "bin/config.ini" << true << false;
        QTest::newRow("none delivered") << "" << false << false;
    }
    void firstStart() {
        QFETCH(QString, deliveredAt);
        QFETCH(bool, ownConfig);
        QFETCH(bool, copied);
        QTemporaryDir root;
        QTemporaryDir data;
        Settings delivered;
        delivered.title = "delivered";
        Settings own;
        own.title = "own";
        const QString executable = InstallProgram(root.path(), deliveredAt, ConfigFile::Serialize(delivered));
        QVERIFY(!executable.isEmpty());
        if (ownConfig)
            QVERIFY(ConfigFile::Save(data.filePath("config.ini"), own));

        // A port that cannot be opened is reported last in start-up.
        QProcess program;
        StartProgram(program, data.path(), {"--no-splash", "--device", root.filePath("no-such-port")}, executable);
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("[警告]"), 30000);
        const QByteArray missing = "[错误] 无法找到系统配置文件\"config.ini\",请与供应商联系！";
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        errors += program.readAllStandardError();
        QCOMPARE(errors.contains(missing), !copied && !ownConfig);
        // What was loaded is what is written at exit.
        const QByteArray config = TestSupport::ReadFile(data.filePath("config.ini"));
        if (copied)
            QCOMPARE(config, ConfigFile::Serialize(delivered));
        else if (ownConfig)
            QCOMPARE(config, ConfigFile::Serialize(own));
        else
            QVERIFY(config.startsWith(QByteArray("\r\n").repeated(8)));
    }

    void commandLine_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("help") << "--help" << QByteArray("--data-dir <dir>");
        QTest::newRow("version") << "--version" << QByteArray(PELORIN_VERSION_TEXT);
    }
    void commandLine() {
        QFETCH(QString, option);
        QFETCH(QByteArray, output);
        QProcess program;
        program.start(PELORIN_EXE, {option});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(program.readAllStandardOutput().contains(output), output.constData());
    }

    // Options are read before the window system is reached: a wrong option gets the usage with
    // status 2, also without a display; without a display the program ends with a plain line.
    void commandLineFailures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        const QByteArray usage = "--data-dir <dir>";
        QTest::newRow("unknown option") << QStringList{"--no-such-option"} << "offscreen"
                                        << "" << 2 << usage;
        QTest::newRow("unknown option, no display") << QStringList{"--no-such-option"} << ""
                                                    << "" << 2 << usage;
        QTest::newRow("missing value") << QStringList{"--data-dir"} << "offscreen"
                                       << "" << 2 << usage;
        QTest::newRow("argument") << QStringList{"file.txt"} << ""
                                  << "" << 2 << usage;
        QTest::newRow("bad remote broker") << QStringList{"--remote", "http://broker"} << "offscreen"
                                           << "" << 2 << QByteArray("--remote: ");
        QTest::newRow("share and remote") << QStringList{"--share", "mqtt://a", "--remote", "mqtt://b"} << "offscreen"
                                          << "" << 2 << QByteArray("--share and --remote");
        QTest::newRow("no display") << QStringList{"--no-splash"} << ""
                                    << "" << 1 << QByteArray("cannot reach a display");
        QTest::newRow("display that does not answer") << QStringList{"--no-splash"} << ""
                                                      << ":987" << 1 << QByteArray("cannot reach a display");
    }
    void commandLineFailures() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", platform);
        env.insert("DISPLAY", display);
        env.insert("WAYLAND_DISPLAY", "");
        env.insert("PELORIN_DATA_DIR", dir.path()); // should a start go too far
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(PELORIN_EXE, arguments);
        QVERIFY(program.waitForFinished(30000));
        const QByteArray errors = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        QVERIFY2(errors.contains(message), errors.constData());
        QVERIFY(program.readAllStandardOutput().isEmpty());
        if (exitCode == 1 && display.isEmpty())
            QCOMPARE(errors.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartStop)
#include "tst_startstop.moc"
