// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ExternalTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Records what would be started instead of starting it.
class FakeLauncher : public ToolLauncher {
public:
    QStringList onPath;
    QHash<QByteArray, QString> environment;
    bool desktopOpens = true;
    QStringList started; // "program|arg|arg"
    QList<QUrl> opened;

    QString FindExecutable(const QString& name) const override {
        return onPath.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    QString Environment(const char* name) const override { return environment.value(name); }
    bool StartDetached(const QString& program, const QStringList& arguments) override {
        started << (QStringList{program} + arguments).join(QLatin1Char('|'));
        return true;
    }
    bool OpenUrl(const QUrl& url) override {
        opened << url;
        return desktopOpens;
    }
};
} // namespace

class TestExternalTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void calculator_data() {
        QTest::addColumn<QStringList>("onPath");
        QTest::addColumn<QStringList>("started");
#ifdef Q_OS_WIN
        QTest::newRow("calc") << QStringList() << QStringList{"calc.exe"};
#else
        QTest::newRow("first of the list wins") << QStringList{"xcalc", "kcalc"} << QStringList{"/usr/bin/kcalc"};
        QTest::newRow("last one") << QStringList{"xcalc"} << QStringList{"/usr/bin/xcalc"};
        QTest::newRow("none: nothing started") << QStringList{"bc"} << QStringList{};
#endif
    }
    void calculator() {
        QFETCH(QStringList, onPath);
        QFETCH(QStringList, started);
        FakeLauncher launcher;
        launcher.onPath = onPath;
        QCOMPARE(ExternalTools::StartCalculator(launcher), !started.isEmpty());
        QCOMPARE(launcher.started, started);
        QVERIFY(launcher.opened.isEmpty());
    }

#ifndef Q_OS_WIN
    void noteFile_data() {
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("started"); // %1 stands for the note's path
        QTest::newRow("desktop editor") << true << "vi"
                                        << ""
                                        << "";
        QTest::newRow("VISUAL before EDITOR") << false << "gvim -f"
                                              << "nano"
                                              << "gvim|-f|%1";
        QTest::newRow("EDITOR") << false << ""
                                << "\"/opt/my editor/ed\""
                                << "/opt/my editor/ed|%1";
        QTest::newRow("no editor") << false << ""
                                   << ""
                                   << "";
    }
    void noteFile() {
        QFETCH(bool, desktopOpens);
        QFETCH(QString, visual);
        QFETCH(QString, editor);
        QFETCH(QString, started);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("with spaces; and $(quotes)'"));
        QVERIFY(QDir().mkpath(folder));
        const QString note = QDir(folder).filePath(QString::fromUtf16(ExternalTools::kNoteFileName));
        FakeLauncher launcher;
        launcher.desktopOpens = desktopOpens;
        launcher.environment = {{"VISUAL", visual}, { "EDITOR", editor }};
        QCOMPARE(ExternalTools::OpenNoteFile(launcher, note), desktopOpens || !started.isEmpty());
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl::fromLocalFile(note)});
        QCOMPARE(launcher.started, started.isEmpty() ? QStringList() : QStringList{started.arg(note)});
        QVERIFY(QFileInfo(note).isFile());
        QCOMPARE(QFileInfo(note).size(), 0);
    }

    // The note file is created only when missing; what the user wrote stays.
    void noteFileKept() {
        QTemporaryDir dir;
        const QString note = dir.filePath(QString::fromUtf16(ExternalTools::kNoteFileName));
        QFile file(note);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        FakeLauncher launcher;
        QVERIFY(ExternalTools::OpenNoteFile(launcher, note));
        QCOMPARE(QFileInfo(note).size(), 5);
    }
#else
    void noteFile() {
        FakeLauncher launcher;
        const QString note = QStringLiteral("C:/Program Files/Pelorin/记事本.txt");
        QVERIFY(ExternalTools::OpenNoteFile(launcher, note));
        QCOMPARE(launcher.started, QStringList{QStringLiteral("Notepad.exe|") + note});
    }
#endif

    // The detail search is started on the main program's data folder, the folder one argument
    // however it is spelled; a program that is missing or cannot run starts nothing.
    void detailSearch_data() {
        QTest::addColumn<QString>("program"); // in a fresh folder; empty: none there
        QTest::addColumn<QFileDevice::Permissions>("permissions");
        QTest::addColumn<bool>("starts");
        const auto runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QTest::newRow("there") << QStringLiteral("pelorin-search") << runnable << true;
        QTest::newRow("missing") << QString() << runnable << false;
        QTest::newRow("not runnable") << QStringLiteral("pelorin-search")
                                      << (QFileDevice::ReadOwner | QFileDevice::WriteOwner) << false;
    }
    void detailSearch() {
        QFETCH(QString, program);
        QFETCH(QFileDevice::Permissions, permissions);
        QFETCH(bool, starts);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pelorin-search"));
        if (!program.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(file.setPermissions(permissions));
        }
        FakeLauncher launcher;
        const QString dataDir = QStringLiteral("/home/a b/数据;$(x)");
        QCOMPARE(ExternalTools::StartDetailSearch(launcher, path, dataDir), starts);
        QCOMPARE(launcher.started,
                 starts ? QStringList{path + QStringLiteral("|--data-dir|") + dataDir} : QStringList());
    }

    // The program is looked for beside the running one only, never in the data folder.
    void detailSearchProgramBesideTheProgram() {
        QCOMPARE(QFileInfo(ExternalTools::DetailSearchProgram()).absolutePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    }
};

QTEST_GUILESS_MAIN(TestExternalTools)
#include "tst_externaltools.moc"
