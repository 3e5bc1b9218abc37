// SPDX-License-Identifier: GPL-3.0-or-later
// pelorin-mileage SOURCE.tsv config.cst: writes the delivered mileage table from its readable
// source, negated as the program reads it.
#include "base/AtomicFile.h"
#include "base/Logging.h"
#include "base/NegatedFile.h"
#include "mileage/MileageTable.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        qCCritical(lcTools) << "usage: pelorin-mileage SOURCE.tsv config.cst";
        return 2;
    }
    const AtomicFile::ReadResult source = AtomicFile::ReadAll(args[1]);
    if (!source.ok()) {
        qCCritical(lcTools).noquote() << args[1] + QStringLiteral(": ") + source.error;
        return 1;
    }
    QString error;
    const auto highways = MileageTable::FromTsv(*source.bytes, &error);
    const auto plain = highways ? MileageTable::Encode(*highways, &error) : std::nullopt;
    if (!plain) {
        qCCritical(lcTools).noquote() << args[1] + QStringLiteral(": ") + error;
        return 1;
    }
    if (!NegatedFile::Write(args[2], *plain, &error)) {
        qCCritical(lcTools).noquote() << args[2] + QStringLiteral(": ") + error;
        return 1;
    }
    return 0;
}
