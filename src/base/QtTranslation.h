// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// Qt's own texts (the buttons and labels of the file, font and colour dialogs, the standard context
// menus) in the user's language: the translation Qt ships for the locale, and Chinese, the
// language of the program itself, where the locale names none that is installed.
namespace QtTranslation {

// Where Qt's translations are installed.
QString Folder();

// Loads the translation into the application and says which file it was; an empty text when
// there is none, not even the Chinese one, and Qt speaks English.
QString Install(QCoreApplication& application, const QLocale& locale = QLocale::system(),
                const QString& folder = Folder());

} // namespace QtTranslation
