#include "base/DataDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataDirectory {
namespace {
QString& Override() {
    static QString dir;
    return dir;
}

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
    return dir.isEmpty() ? QDir::homePath() + QStringLiteral("/.pelorin") : dir;
#endif
}
} // namespace

void SetOverride(const QString& dir) {
    Override() = dir.isEmpty() ? QString() : QFileInfo(dir).absoluteFilePath();
}

QString Path() {
    const QString dir = Resolve();
    QDir().mkpath(dir);
    return dir;
}

QString FilePath(const QString& fileName) {
    return QDir(Path()).filePath(fileName);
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
    return candidates.first();
}

} // namespace DataDirectory
