// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The folder that holds every data file: --data-dir if given, else PELORIN_DATA_DIR, else on
// Windows the program's folder and elsewhere the per-user application data folder.
namespace DataDirectory {

void SetOverride(const QString& dir);
QString Path();
QString FilePath(const QString& fileName);
// The same path, for readers that must write nothing: the folder is not created.
QString ExistingFilePath(const QString& fileName);

// Files delivered with the program (mileage data, help) are looked for in the data folder,
// then beside the executable, then in the installed share folder. Returns the first that
// exists, or the data-folder path when none does.
QString DeliveredFilePath(const QString& fileName);

// A delivered file the program then keeps in the data folder (config.ini): when the data folder
// has none, the delivered one is copied there first, as an installer would. Returns the path to
// read: the data folder's, or the delivered file's when it could not be copied; the data
// folder's path when neither exists.
QString InstallDefault(const QString& fileName);

} // namespace DataDirectory

// The names of the files in the data folder, each named here once.
namespace DataFile {
inline const QString kSettings = QStringLiteral("config.ini");
inline const QString kMessages = QStringLiteral("data.dat");
inline const QString kJournal = QStringLiteral("data.journal");
inline const QString kRecovery = QStringLiteral("data.recovery");
inline const QString kAttentionWords = QStringLiteral("attentionword.dat");
inline const QString kAddressBook = QStringLiteral("addresslist.dat");
inline const QString kSearchHistory = QStringLiteral("fword.dat");
inline const QString kResultFont = QStringLiteral("fcfg.ini");
inline const QString kMileage = QStringLiteral("config.cst");
inline const QString kPorts = QStringLiteral("ports.ini");
inline const QString kNotice = QStringLiteral("notice.ini");
} // namespace DataFile
