// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/QtTranslation.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslation {

QString Folder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString Install(QCoreApplication& application, const QLocale& locale, const QString& folder) {
    const QString catalog = QStringLiteral("qtbase");
    const QString separator = QStringLiteral("_");
    auto* translator = new QTranslator(&application);
    // Tries the locale's qtbase catalogue first, then Chinese of China; QTranslator::load also
    // tries the less specific names of each locale.
    if (!translator->load(locale, catalog, separator, folder) &&
        !translator->load(QLocale(QLocale::Chinese, QLocale::China), catalog, separator, folder)) {
        qCWarning(lcApp).noquote() << "no Qt translation in" << folder << "for" << locale.name();
        // Deleted at once so a translator that loaded nothing does not stay as a child of the
        // application.
        delete translator;
        return {};
    }
    QCoreApplication::installTranslator(translator);
    // The file actually loaded, for the caller to report.
    return translator->filePath();
}

} // namespace QtTranslation
