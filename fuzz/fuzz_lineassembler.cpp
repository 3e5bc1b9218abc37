// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's byte stream into records: whole, a byte at a time and in cuts the input picks.
#include "FuzzSupport.h"
#include "link/LineAssembler.h"

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool IsMailboxByte(char c) {
    return c >= 0x01 && c <= 0x07;
}

// The records of the whole stream, read without any streaming: a record starts at every mailbox
// byte followed by LF and ends before the first CR after that, or where the next one starts; a LF
// in between is text. A record that has not ended is still open.
QList<QByteArray> Reference(QByteArrayView bytes) {
    QList<QByteArray> records;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (!IsMailboxByte(bytes[i]) || bytes[i + 1] != kLf)
            continue;
        for (qsizetype j = i + 2; j < bytes.size(); ++j) {
            const bool nextStarts = IsMailboxByte(bytes[j]) && j + 1 < bytes.size() && bytes[j + 1] == kLf;
            if (bytes[j] == kCr || nextStarts) {
                records.append(bytes.sliced(i, qMin(j - i, LineAssembler::kMaxRecordLength)).toByteArray());
                break;
            }
        }
    }
    return records;
}

void CheckRecord(const QByteArray& record) {
    FUZZ_CHECK(record.size() >= 2 && record.size() <= LineAssembler::kMaxRecordLength);
    FUZZ_CHECK(IsMailboxByte(record[0]) && record[1] == kLf);
    FUZZ_CHECK(!record.sliced(2).contains(kCr));
    // A LF in the text never follows a mailbox byte: that pair would have started a new record.
    for (qsizetype i = 2; i < record.size(); ++i)
        FUZZ_CHECK(record[i] != kLf || !IsMailboxByte(record[i - 1]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes = FuzzSupport::Bytes(data, size);

    LineAssembler whole;
    const QList<QByteArray> records = whole.Feed(bytes);
    for (const QByteArray& record : records)
        CheckRecord(record);
    FUZZ_CHECK(records == Reference(bytes));

    LineAssembler single;
    QList<QByteArray> singleRecords;
    for (const char c : bytes)
        singleRecords += single.Feed(QByteArrayView(&c, 1));
    FUZZ_CHECK(singleRecords == records);
    FUZZ_CHECK(single.HasOpenRecord() == whole.HasOpenRecord());

    LineAssembler cut;
    QList<QByteArray> cutRecords;
    FuzzSupport::FeedInCuts(bytes, [&](QByteArrayView piece) { cutRecords += cut.Feed(piece); });
    FUZZ_CHECK(cutRecords == records);
    FUZZ_CHECK(cut.HasOpenRecord() == whole.HasOpenRecord());
    return 0;
}
