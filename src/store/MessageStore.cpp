// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MessageStore.h"

#include "base/Clock.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"

using namespace MessageStoreFormat;

namespace {
constexpr char kLineEnd[] = "\r\n\r\n";

// out = the plain bytes of stored, in out's own buffer.
void NegateInto(QByteArray& out, QByteArrayView stored) {
    out.resize(stored.size());
    NegatedFile::NegateTo(stored, out.data());
}
} // namespace

MessageStore::MessageStore(QString path, StoreWriter::Timing timing)
    : m_path(std::move(path)), m_writer(m_path, timing) {
    connect(&m_writer, &StoreWriter::StateChanged, this, &MessageStore::OnWriterStateChanged);
    connect(&m_writer, &StoreWriter::Rewrote, this, &MessageStore::TakeRewritten);
}

MessageStore::~MessageStore() = default;

// Makes the part of the image behind the pending records the file's current content: read
// again only when the file is not the one last read or written (the query bar only reads it,
// but a user may restore or remove it).
bool MessageStore::Refresh() {
    if (m_known) {
        const StoreWriter::State state = m_writer.CurrentState();
        if (state.externalChanges == m_externalChanges && FileStamp::Of(m_path) == state.stamp)
            return true;
    }
    StoreWriter::Loaded loaded = m_writer.Load();
    m_image = std::move(loaded.image);
    m_known = loaded.readable;
    m_externalChanges = loaded.externalChanges;
    m_baseHolds = m_stored;
    m_newerSizes.clear();
    return m_known;
}

void MessageStore::TakeRewritten() {
    std::optional<StoreWriter::Rewritten> rewritten = m_writer.TakeRewritten();
    if (!rewritten || rewritten->holds < m_baseHolds || rewritten->holds > m_stored)
        return; // older than the image
    m_newerSizes.remove(0, qsizetype(rewritten->holds - m_baseHolds));
    m_baseHolds = rewritten->holds;
    if (!m_known)
        return; // the image holds only the pending messages; data.dat is read when asked for
    qsizetype newer = 0;
    for (qsizetype size : m_newerSizes)
        newer += size;
    if (newer > m_image.Size())
        return; // cut by the purge: the image stays until the next rewrite
    rewritten->image.Prepend(m_image.Bytes().first(newer));
    m_image = std::move(rewritten->image);
    // The new file holds what another program changed in data.dat: nothing to read again.
    m_externalChanges = rewritten->externalChanges;
}

void MessageStore::OnWriterStateChanged() {
    // The writer found data.dat changed by another program and put the new messages in front
    // of it: the image follows, so that what is searched is what is stored.
    if (m_known && m_writer.CurrentState().externalChanges != m_externalChanges)
        Refresh();
    Q_EMIT StateChanged();
}

void MessageStore::StoreRecord(int mailbox, QByteArrayView labelText, QByteArrayView recordText, qint64 counter,
                               bool matched) {
    StoreEncoded(EncodeRecord(mailbox, matched, counter, labelText, recordText, Clock::Now()));
}

void MessageStore::StoreEncoded(QByteArray storedRecord) {
    m_image.Prepend(storedRecord);
    ++m_stored;
    m_newerSizes.append(storedRecord.size());
    m_writer.Append(std::move(storedRecord));
}

bool MessageStore::Flush() {
    return m_writer.Flush();
}

bool MessageStore::Close() {
    return m_writer.Close();
}

bool MessageStore::WriteRecoveryFile() {
    return m_writer.WriteRecovery();
}

bool MessageStore::PurgeOldMessages(int retentionDays) {
    if (!Refresh())
        return false;
    const PurgeRule rule(Clock::Now().date(), retentionDays);
    const QByteArrayView image = m_image.Bytes();
    qsizetype pos = 0;
    while (const auto span = NextRecord(image, pos)) {
        if (!rule.Keeps(span->year, span->month, span->day)) {
            // Everything from here on is older: drop it unread.
            const qsizetype keep = span->begin;
            if (!m_writer.Replace(image.first(keep)))
                return false;
            m_image.Truncate(keep);
            return true;
        }
        pos = span->end + 1;
    }
    return true;
}

MessageStore::TodayMessages MessageStore::ReloadToday(const std::array<bool, kMailboxCount>& shown) {
    TodayMessages result;
    result.readable = Refresh();
    const QByteArrayView image = m_image.Bytes();
    const QDate today = Clock::Now().date();
    const int year = today.year(), month = today.month(), day = today.day();
    qint64 counter = 0;
    qsizetype pos = 0;
    bool any = false;
    // Buffers kept over the records: today's run may hold tens of thousands.
    QByteArray labelAndText, time, plain, masked;
    while (const auto span = NextRecord(image, pos)) {
        if (span->year != year || span->month != month || span->day != day)
            break;
        any = true;
        pos = span->end + 1;
        if (counter == 0) {
            counter = span->number;
            result.countPaneNumber = span->number;
        }
        NegateInto(labelAndText, Body(image, span->numberEnd, span->end));
        NegateInto(time, TimeDigits(image, span->end));
        const auto line = [&](QByteArray& out, QByteArrayView text) {
            NegateInto(out, CounterDigits(image, span->begin, span->numberEnd)); // the number as stored
            out += "  ";
            AppendStoredLine(out, text, time, kLineEnd);
        };
        line(plain, labelAndText);
        line(masked, MaskPhoneNumbers(labelAndText));
        if (shown[span->mailbox - 1]) {
            result.all += plain;
            result.allMasked += masked;
        }
        if (span->matched) {
            result.mine += plain;
            result.mineMasked += masked;
        }
    }
    if (result.readable || any)
        result.counter = counter;
    return result;
}
