// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/DataDirectory.h"

#include "base/AtomicFile.h"
#include "base/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataDirectory {
namespace {
// Empty means no override; SetOverride sets it.
QString& Override() {
    static QString dir;
    return dir;
}

// Tries the override, then the environment, then the platform default; nothing here creates the
// folder.
QString Resolve() {
    if (!Override().isEmpty())
        return Override();
    const QString fromEnv = qEnvironmentVariable("PELORIN_DATA_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath();
#else
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Falls back to .pelorin in the home folder when Qt knows no application data location.
    return dir.isEmpty() ? QDir::homePath() + QStringLiteral("/.pelorin") : dir;
#endif
}
} // namespace

void SetOverride(const QString& dir) {
    // Stored absolute, so a relative folder keeps its meaning if the working folder changes later;
    // an empty text clears the override.
    Override() = dir.isEmpty() ? QString() : QFileInfo(dir).absoluteFilePath();
}

QString Path() {
    const QString dir = Resolve();
    // Creates the folder and its parents on every call, so a caller can open a file in it straight
    // away.
    QDir().mkpath(dir);
    return dir;
}

QString FilePath(const QString& fileName) {
    return QDir(Path()).filePath(fileName);
}

QString ExistingFilePath(const QString& fileName) {
    return QDir(Resolve()).filePath(fileName);
}

QString DeliveredFilePath(const QString& fileName) {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        FilePath(fileName),
        QDir(appDir).filePath(fileName),
        QDir(appDir).filePath(QStringLiteral("../share/pelorin/") + fileName),
    };
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    // Nothing found: the data-folder path, whose folder FilePath has already created.
    return candidates.first();
}

QString InstallDefault(const QString& fileName) {
    const QString target = FilePath(fileName);
    if (QFileInfo::exists(target))
        return target;
    const QString delivered = DeliveredFilePath(fileName);
    if (!QFileInfo::exists(delivered))
        return target;
    const AtomicFile::ReadResult read = AtomicFile::ReadAll(delivered);
    QString error = read.error;
    // A failed read or write is logged, and the delivered file is returned to be read in place.
    if (read.ok() && AtomicFile::Write(target, *read.bytes, &error))
        return target;
    qCWarning(lcApp) << "cannot copy the delivered" << delivered << "into the data folder:" << error;
    return delivered;
}

} // namespace DataDirectory
