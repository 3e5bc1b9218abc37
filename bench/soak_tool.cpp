// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's helper: writes the generated 30-day store into a data folder, and checks after a
// soak that every message the simulator sent is in the store exactly once, in order, in front of
// the store as it was.
//   soak-tool store <folder>
//   soak-tool check <data.dat> <data.dat before> <bytes sent on the line>
#include "BenchSupport.h"
#include "base/AtomicFile.h"
#include "base/Settings.h"
#include "link/LineAssembler.h"
#include "messages/RecordProcessor.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace MessageStoreFormat;

namespace {
int Fail(const QString& why) {
    std::fprintf(stderr, "soak-tool: %s\n", qPrintable(why));
    return 1;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Sent {
    int mailbox;
    QByteArray label, text;
};

// The messages the program makes of the bytes sent: the line assembly and the record processing,
// with the mailbox table of a new data folder that the naming messages fill.
QList<Sent> Messages(const QByteArray& line) {
    Settings settings;
    MailboxTable table;
    for (int k = 1; k <= kMailboxCount; ++k)
        table[size_t(k - 1)] = {settings.Mailbox(k).name, settings.Mailbox(k).shown};
    LineAssembler assembler;
    QList<Sent> sent;
    bool bannerEmpty = true;
    qint64 counter = 0;
    for (const QByteArray& record : assembler.Feed(line)) {
        const RecordOutcome outcome = RecordProcessor::Process(record, table, counter, bannerEmpty);
        if (outcome.kind == RecordOutcome::Kind::Banner)
            bannerEmpty = false;
        if (!outcome.newName.isEmpty())
            table[size_t(outcome.mailbox - 1)] = {outcome.newName, true};
        if (outcome.kind == RecordOutcome::Kind::Counted) {
            counter = outcome.counter;
            sent.append({outcome.mailbox, outcome.labelText, outcome.recordText});
        }
    }
    return sent;
}

int Check(const QString& dataPath, const QString& beforePath, const QString& linePath) {
    const AtomicFile::ReadResult image = StoreJournal::ReadStoreImage(dataPath);
    if (!image.ok())
        return Fail(QStringLiteral("cannot read %1: %2").arg(dataPath, image.error));
    const QByteArray before = Read(beforePath);
    const QList<Sent> sent = Messages(Read(linePath));
    const QList<Message> stored = Decode(*image.bytes);
    const std::optional<RecordSpan> oldest = RecordAt(before, 0);
    const QByteArray firstBefore = oldest ? before.first(oldest->end + 1) : QByteArray();
    qsizetype fresh = 0;
    while (fresh < stored.size() &&
           image.bytes->sliced(stored[fresh].begin, stored[fresh].end - stored[fresh].begin) != firstBefore)
        ++fresh;
    std::printf("sent %lld messages; the store holds %lld new ones in front of the %lld it had\n",
                static_cast<long long>(sent.size()), static_cast<long long>(fresh),
                static_cast<long long>(stored.size() - fresh));
    if (fresh == stored.size() && !before.isEmpty())
        return Fail(QStringLiteral("the store's former newest message is gone"));
    const QByteArrayView rest = QByteArrayView(*image.bytes).sliced(fresh < stored.size() ? stored[fresh].begin : 0);
    if (!before.startsWith(rest))
        return Fail(QStringLiteral("the messages stored before the soak changed"));
    if (fresh != sent.size())
        return Fail(QStringLiteral("%1 messages sent, %2 stored").arg(sent.size()).arg(fresh));
    qint64 previous = -1;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        // Newest first in the store: the first sent is the last of the new ones.
        const Message& m = stored[fresh - 1 - i];
        const QByteArray record = image.bytes->sliced(m.begin, m.end - m.begin);
        const QByteArray expected = EncodeRecord(sent[i].mailbox, m.matched, m.number.toLongLong(), sent[i].label,
                                                 sent[i].text, StampTime(m.time));
        if (record != expected)
            return Fail(QStringLiteral("message %1 sent is not the one stored in its place").arg(i + 1));
        if (previous >= 0 && m.number.toLongLong() != previous + 1)
            return Fail(QStringLiteral("message %1 is numbered %2 after %3").arg(i + 1).arg(m.number).arg(previous));
        previous = m.number.toLongLong();
    }
    std::printf("every message sent is stored exactly once, in the order sent\n");
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("store")) {
        const QString path = QDir(args[2]).filePath(QStringLiteral("data.dat"));
        QString error;
        if (!QDir().mkpath(args[2]) || !AtomicFile::Write(path, BenchSupport::Store().stored, &error))
            return Fail(QStringLiteral("cannot write %1: %2").arg(path, error));
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("check"))
        return Check(args[2], args[3], args[4]);
    return Fail(QStringLiteral("usage: soak-tool store <folder> | check <data.dat> <data.dat before> <bytes sent>"));
}
