#pragma once

#include <QString>
#include <QStringList>

// The folder that holds every data file: --data-dir if given, else PELORIN_DATA_DIR, else on
// Windows the program's folder and elsewhere the per-user application data folder.
namespace DataDirectory {

void SetOverride(const QString& dir);
QString Path();
QString FilePath(const QString& fileName);

// Files delivered with the program (mileage data, help) are looked for in the data folder,
// then beside the executable, then in the installed share folder. Returns the first that
// exists, or the data-folder path when none does.
QString DeliveredFilePath(const QString& fileName);

} // namespace DataDirectory
