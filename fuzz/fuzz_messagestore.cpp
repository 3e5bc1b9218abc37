// SPDX-License-Identifier: GPL-3.0-or-later
// data.dat bytes: decoded, and read, purged and written through by the message store on a file.
#include "FuzzSupport.h"
#include "base/Clock.h"
#include "base/NegatedFile.h"
#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace MessageStoreFormat;

namespace {
bool IsDigits(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SameRecord(const Message& a, const Message& b, qsizetype shift) {
    return a.mailbox == b.mailbox && a.matched == b.matched && a.number == b.number && a.body == b.body &&
           a.time == b.time && a.begin == b.begin + shift && a.end == b.end + shift;
}

bool SameRecords(const QList<Message>& a, const QList<Message>& b, qsizetype shift = 0) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [shift](const Message& x, const Message& y) { return SameRecord(x, y, shift); });
}

QList<Message> CheckedDecode(QByteArrayView stored) {
    const QList<Message> messages = Decode(stored);
    qsizetype previousEnd = 0;
    for (const Message& m : messages) {
        FUZZ_CHECK(m.begin >= previousEnd && m.begin < m.end && m.end <= stored.size());
        FUZZ_CHECK(m.mailbox >= 1 && m.mailbox <= 7);
        FUZZ_CHECK(!m.number.isEmpty() && IsDigits(m.number));
        FUZZ_CHECK(m.time.size() == 14 && IsDigits(m.time));
        FUZZ_CHECK(!m.body.contains('\r'));
        previousEnd = m.end;
    }
    return messages;
}

QDate DateOf(const Message& m) {
    return QDate(m.time.first(4).toInt(), m.time.sliced(4, 2).toInt(), m.time.sliced(6, 2).toInt());
}

bool WriteFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The store's writer thread reports to the store through the event loop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.dat"));

    // The store's own bytes come first; what the input picks besides is taken from its end.
    FuzzSupport::Picks provider(data, size);
    const quint8 shownBits = provider.Any<quint8>();
    const int retention = provider.InRange(1, 30);
    const int mailbox = provider.InRange(1, 7);
    const bool matched = provider.Bool();
    // Counted messages are numbered from 1; a number 0 reads as "no message yet".
    const qint64 counter = provider.InRange<qint64>(1, 999999999999);
    const qsizetype labelLength = provider.InRange(0, 12);
    const QByteArrayView stored = provider.Rest();

    const QList<Message> messages = CheckedDecode(stored);
    (void)FormatStoredLine(stored);

    // Today is the day of the newest record when it has a real date, so the reload finds messages.
    const QDate newest = messages.isEmpty() ? QDate() : DateOf(messages.first());
    const QDateTime now(newest.isValid() ? newest : QDate(2004, 3, 15), QTime(12, 0, 0));
    Clock::SetSourceForTesting([now] { return now; });

    // A record put in front of any bytes is read back as written, and the rest reads as before.
    const QByteArrayView label = stored.first(qMin(labelLength, stored.size()));
    const QByteArrayView text = stored.sliced(label.size()).first(qMin<qsizetype>(40, stored.size() - label.size()));
    const QByteArray record = EncodeRecord(mailbox, matched, counter, label, text, now);
    const QList<Message> withRecord = CheckedDecode(record + stored.toByteArray());
    FUZZ_CHECK(!withRecord.isEmpty() && withRecord.first().end == record.size());
    FUZZ_CHECK(withRecord.first().mailbox == mailbox && withRecord.first().matched == matched);
    FUZZ_CHECK(withRecord.first().number.toLongLong() == counter);
    FUZZ_CHECK(SameRecords(withRecord.sliced(1), messages, record.size()));

    FUZZ_CHECK(WriteFile(path, stored));
    std::array<bool, 7> shown;
    for (int k = 0; k < 7; ++k)
        shown[k] = shownBits & (1u << k);
    {
        MessageStore store(path);
        const MessageStore::TodayMessages today = store.ReloadToday(shown);
        FUZZ_CHECK(today.readable && today.counter);
        // The counter goes on from the newest numbered message of today's leading run.
        qint64 expected = 0;
        for (qsizetype i = 0; i < messages.size() && DateOf(messages[i]) == now.date() && expected == 0; ++i)
            expected = messages[i].number.toLongLong();
        const bool anyToday = !messages.isEmpty() && DateOf(messages.first()) == now.date();
        FUZZ_CHECK(*today.counter == expected);
        FUZZ_CHECK(today.countPaneNumber == (anyToday ? std::optional<qint64>(expected) : std::nullopt));
        FUZZ_CHECK(anyToday || (today.all.isEmpty() && today.mine.isEmpty()));
    }
    {
        // The purge keeps the leading run of records young enough, byte for byte, and nothing else.
        MessageStore store(path);
        FUZZ_CHECK(store.PurgeOldMessages(retention));
        const QByteArray purged = ReadFile(path);
        FUZZ_CHECK(stored.startsWith(purged));
        const QList<Message> kept = CheckedDecode(purged);
        FUZZ_CHECK(kept.size() <= messages.size() && SameRecords(kept, messages.first(kept.size())));
        for (qsizetype i = 0; i < messages.size() && i <= kept.size(); ++i) {
            const QByteArray& t = messages[i].time;
            const bool keep =
                KeepOnPurge(now.date(), t.first(4).toInt(), t.sliced(4, 2).toInt(), t.sliced(6, 2).toInt(), retention);
            FUZZ_CHECK(keep == (i < kept.size()));
        }
        FUZZ_CHECK(store.StoredImage() == purged);

        // A new message goes in front of what the file holds, which stays as it was.
        store.StoreRecord(mailbox, label, text, counter, matched);
        FUZZ_CHECK(store.Flush());
        const QByteArray after = ReadFile(path);
        FUZZ_CHECK(after == EncodeRecord(mailbox, matched, counter, label, text, now) + purged);
        const MessageStore::TodayMessages today = store.ReloadToday(shown);
        FUZZ_CHECK(today.counter == counter && today.countPaneNumber == counter);
    }
    Clock::SetSourceForTesting({});
    return 0;
}
