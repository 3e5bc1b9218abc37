// The program as a user starts it: it comes up without a settings file, options are read before
// any window, and SIGTERM or SIGINT end it the normal way, with the settings written.
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
constexpr int kConfigSize = 8 * 2 + 127;

void StartProgram(QProcess& program, const QString& dataDir, const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PELORIN_MESSAGEBOX", "stderr");
    program.setProcessEnvironment(env);
    program.start(PELORIN_EXE, QStringList{"--data-dir", dataDir} + extra);
    QVERIFY(program.waitForStarted());
}

// The missing settings file is reported on standard error once start-up has reached it.
void WaitForStartupMessage(QProcess& program, QByteArray& errors) {
    QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("config.ini"), 30000);
    QVERIFY(errors.contains("[错误] 无法找到系统配置文件\"config.ini\",请与供应商联系！"));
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
        QByteArray errors;
        WaitForStartupMessage(program, errors);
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
