// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/RecordProcessor.h"

#include "base/TextHelpers.h"

#include <algorithm>

namespace {

constexpr char kBannerMark = '!';
constexpr char kNameMark = '#';
constexpr qsizetype kNameMarks = 6;
constexpr int kFirstBannerSeparator = 100;
constexpr int kBannerSeparator = 40;

QByteArray WithoutLineBreaks(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\r' && c != '\n')
            out.append(c);
    }
    return out;
}

bool AllNameMarks(QByteArrayView bytes) {
    return bytes.size() == kNameMarks && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == kNameMark; });
}

// "######name######": the name the message gives its unused mailbox, or nothing.
QByteArray NameFromNamingMessage(QByteArrayView text) {
    if (text.size() < 2 * kNameMarks + 1 || !AllNameMarks(text.first(kNameMarks)))
        return {};
    qsizetype end = text.indexOf(kNameMark, kNameMarks);
    if (end < 0)
        return {};
    const QByteArrayView name = text.sliced(kNameMarks, end - kNameMarks);
    if (name.isEmpty() || end + kNameMarks > text.size() || !AllNameMarks(text.sliced(end, kNameMarks)))
        return {};
    // The label becomes a field of the message store, where a line break would split the record.
    if (name.contains('\r') || name.contains('\n'))
        return {};
    return name.toByteArray();
}

} // namespace

namespace RecordProcessor {

RecordOutcome Process(QByteArrayView record, const MailboxTable& mailboxes, qint64 counter, bool bannerEmpty) {
    RecordOutcome out;
    if (record.size() < 2)
        return out;

    // The end mark: a last byte of 0x20 or less (a space, the CR of a record closed by a later
    // LF) is not part of the text, and a closing run of digits ends there for the masking.
    qsizetype textEnd = record.size();
    if (textEnd > 2 && static_cast<unsigned char>(record[textEnd - 1]) <= 0x20)
        --textEnd;
    const QByteArrayView text = record.sliced(2, textEnd - 2);

    if (text.size() >= 2 && text[0] == kBannerMark && text[1] == kBannerMark) {
        out.kind = RecordOutcome::Kind::Banner;
        out.bannerPiece = QByteArray(bannerEmpty ? kFirstBannerSeparator : kBannerSeparator, ' ');
        out.bannerPiece += WithoutLineBreaks(text.sliced(2));
        return out;
    }

    QByteArray recordText = WithoutLineBreaks(text);
    if (recordText.isEmpty())
        return out;
    const int mailbox = static_cast<unsigned char>(record[0]);
    if (mailbox < 1 || mailbox > kMailboxCount)
        return out;

    const MailboxInfo& info = mailboxes[mailbox - 1];
    out.mailbox = mailbox;
    out.kind = RecordOutcome::Kind::Dropped;
    bool shown = info.shown;
    QByteArray name = info.name;
    if (name.isEmpty()) {
        out.newName = NameFromNamingMessage(text);
        if (out.newName.isEmpty())
            return out;
        name = out.newName;
        shown = true;
    }

    out.kind = RecordOutcome::Kind::Counted;
    // Masked from the text the panes and the store hold, so a line break inside the text neither
    // shows in the masked panes nor splits a phone number into runs too short to be masked.
    out.maskedText = MaskPhoneNumbers(recordText);
    out.recordText = std::move(recordText);
    out.labelText = std::move(name);
    out.counter = counter + 1;
    out.shown = shown;
    return out;
}

} // namespace RecordProcessor

QString MessageCountText(qint64 counter) {
    return QStringLiteral("信息") + QString::fromLatin1(PaddedNumber(counter, 5)) + QStringLiteral("条");
}
