// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ExternalTools.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace ExternalTools {

QStringList Calculators() {
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

bool StartCalculator(ToolLauncher& launcher) {
#ifdef Q_OS_WIN
    return launcher.StartDetached(QStringLiteral("calc.exe"), {});
#else
    for (const QString& name : Calculators()) {
        const QString program = launcher.FindExecutable(name);
        if (!program.isEmpty())
            return launcher.StartDetached(program, {});
    }
    qCInfo(lcTools) << "no calculator found on PATH";
    return false;
#endif
}

bool OpenNoteFile(ToolLauncher& launcher, const QString& notePath) {
#ifdef Q_OS_WIN
    // Notepad offers to create a missing file itself.
    return launcher.StartDetached(QStringLiteral("Notepad.exe"), {notePath});
#else
    if (!QFileInfo::exists(notePath)) {
        // NewOnly: a file someone else created meanwhile is never emptied.
        QFile note(notePath);
        if (!note.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(notePath))
            qCWarning(lcTools) << "cannot create the note file" << notePath << note.errorString();
    }
    if (launcher.OpenUrl(QUrl::fromLocalFile(notePath)))
        return true;
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        QStringList command = QProcess::splitCommand(launcher.Environment(variable));
        if (command.isEmpty())
            continue;
        const QString program = command.takeFirst();
        return launcher.StartDetached(program, command << notePath);
    }
    qCInfo(lcTools) << "no text editor for" << notePath;
    return false;
#endif
}

QString DetailSearchProgram() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("search.exe");
#else
    const QString name = QStringLiteral("pelorin-search");
#endif
    // Only beside the program: the data folder is the user's to write, not a place to run from.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

bool StartDetailSearch(ToolLauncher& launcher, const QString& program, const QString& dataDir) {
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        qCWarning(lcTools) << "no detail-search program at" << program;
        return false;
    }
    return launcher.StartDetached(program, {QStringLiteral("--data-dir"), dataDir});
}

} // namespace ExternalTools
