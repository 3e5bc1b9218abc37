// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/Outbox.h"

#include "base/FramedLog.h"
#include "base/SyncedAppender.h"
#include "feed/ShareLogging.h"

#include <QtEndian>

namespace {

constexpr FramedLog::Mark kMark = {'\x50', '\x4F', '\x42', '\xA5'};
constexpr quint32 kMaxEntry = 1024 * 1024; // far above any message; more is damage
// A file worth rewriting: this large, and mostly acknowledged messages.
constexpr qint64 kCompactFloor = 64 * 1024;

QByteArray Tagged(char tag, quint64 seq) {
    QByteArray bytes(9, Qt::Uninitialized);
    bytes[0] = tag;
    qToLittleEndian(seq, bytes.data() + 1);
    return bytes;
}

} // namespace

Outbox::Outbox(QString path, qint64 capacity) : m_path(std::move(path)), m_capacity(capacity) {}

Outbox::~Outbox() = default;

QByteArray Outbox::EncodeMessage(const Entry& entry) {
    QByteArray payload = Tagged('M', entry.seq);
    const QByteArray topic = entry.topic.toUtf8();
    char length[2];
    qToLittleEndian(quint16(topic.size()), length);
    payload.append(length, 2);
    payload += topic;
    payload += entry.payload;
    return FramedLog::Encode(kMark, payload);
}

QByteArray Outbox::EncodeAck(quint64 seq) {
    return FramedLog::Encode(kMark, Tagged('A', seq));
}

QByteArray Outbox::EncodeLastSeq(quint64 seq) {
    return FramedLog::Encode(kMark, Tagged('S', seq));
}

QByteArray Outbox::EncodeRecord(QByteArrayView record) {
    return FramedLog::Encode(kMark, 'R' + record.toByteArray());
}

QByteArray Outbox::EncodeClosed(quint64 lastSeq) {
    return FramedLog::Encode(kMark, Tagged('C', lastSeq));
}

Outbox::Contents Outbox::Decode(QByteArrayView bytes) {
    Contents contents;
    std::map<quint64, bool> acked;
    contents.damagedBytes = FramedLog::Decode(bytes, kMark, kMaxEntry, [&](QByteArrayView payload) {
        if (payload.size() > 1 && payload[0] == 'R') {
            contents.accountedRecord = payload.sliced(1).toByteArray();
            contents.closed = false;
            return true;
        }
        if (payload.size() < 9)
            return false;
        const char tag = payload[0];
        const quint64 seq = qFromLittleEndian<quint64>(payload.data() + 1);
        if (tag == 'C') {
            if (payload.size() != 9)
                return false;
            contents.closed = true;
            contents.lastSeq = qMax(contents.lastSeq, seq);
            return true;
        }
        if (tag != 'A') // an acknowledgement may still come after the end
            contents.closed = false;
        if (tag == 'A' || tag == 'S') {
            if (payload.size() != 9)
                return false;
            if (tag == 'A')
                acked[seq] = true;
            contents.lastSeq = qMax(contents.lastSeq, seq);
            return true;
        }
        if (tag != 'M' || payload.size() < 11)
            return false;
        const quint16 topicLength = qFromLittleEndian<quint16>(payload.data() + 9);
        if (payload.size() < 11 + topicLength)
            return false;
        Entry entry{seq, QString::fromUtf8(payload.sliced(11, topicLength)),
                    payload.sliced(11 + topicLength).toByteArray()};
        contents.lastSeq = qMax(contents.lastSeq, seq);
        contents.pending.try_emplace(seq, std::move(entry)); // a retried append may repeat one
        return true;
    });
    for (const auto& [seq, yes] : acked)
        contents.pending.erase(seq);
    return contents;
}

bool Outbox::Open(QString* error) {
    const std::optional<QByteArray> bytes = FramedLog::ReadFile(m_path, error);
    if (!bytes)
        return false;
    Contents contents = Decode(*bytes);
    if (contents.damagedBytes)
        qCWarning(lcShare) << "outbox:" << contents.damagedBytes << "damaged bytes passed over in" << m_path;
    m_lastSeq = contents.lastSeq;
    m_pending = std::move(contents.pending);
    m_opened = {contents.accountedRecord, contents.closed};
    m_accountedRecord = contents.accountedRecord;
    m_pendingBytes = 0;
    for (const auto& [seq, entry] : m_pending)
        m_pendingBytes += entry.payload.size();
    m_publishable = m_lastSeq;
    m_fileBytes = bytes->size();
    m_writer = std::make_unique<SyncedAppender>(m_path);
    connect(m_writer.get(), &SyncedAppender::Written, this, &Outbox::Written);
    CompactIfWorthIt();
    return true;
}

bool Outbox::Add(const QString& topic, QByteArray payload, QByteArrayView record) {
    if (IsFull()) {
        ++m_refused;
        Q_EMIT StateChanged();
        return false;
    }
    const quint64 seq = ++m_lastSeq;
    m_pendingBytes += payload.size();
    const Entry& entry = m_pending.try_emplace(seq, Entry{seq, topic, std::move(payload)}).first->second;
    QByteArray bytes = EncodeMessage(entry);
    if (!record.isEmpty()) {
        m_accountedRecord = record.toByteArray();
        bytes += EncodeRecord(record);
    }
    m_fileBytes += bytes.size();
    m_writer->Append(std::move(bytes), seq);
    Q_EMIT StateChanged();
    return true;
}

void Outbox::AccountFor(QByteArrayView record) {
    if (record.isEmpty() || record == m_accountedRecord)
        return;
    m_accountedRecord = record.toByteArray();
    QByteArray bytes = EncodeRecord(record);
    m_fileBytes += bytes.size();
    m_writer->Append(std::move(bytes));
}

void Outbox::Close() {
    QByteArray bytes = EncodeClosed(m_lastSeq);
    m_fileBytes += bytes.size();
    m_writer->Append(std::move(bytes));
}

void Outbox::Acknowledge(quint64 seq) {
    const auto it = m_pending.find(seq);
    if (it == m_pending.end())
        return;
    m_pendingBytes -= it->second.payload.size();
    m_pending.erase(it);
    QByteArray bytes = EncodeAck(seq);
    m_fileBytes += bytes.size();
    m_writer->Append(std::move(bytes));
    CompactIfWorthIt();
    Q_EMIT StateChanged();
}

void Outbox::CompactIfWorthIt() {
    const qint64 live = m_pendingBytes + qint64(m_pending.size()) * 40 + 32;
    if (m_fileBytes <= kCompactFloor || m_fileBytes <= 2 * live)
        return;
    QByteArray bytes = EncodeLastSeq(m_lastSeq);
    if (!m_accountedRecord.isEmpty())
        bytes += EncodeRecord(m_accountedRecord);
    for (const auto& [seq, entry] : m_pending)
        bytes += EncodeMessage(entry);
    m_fileBytes = bytes.size();
    m_writer->Rewrite(std::move(bytes));
}

void Outbox::Written(quint64 upTo, bool ok, const QString& error) {
    if (upTo > m_publishable) {
        m_publishable = upTo;
        Q_EMIT Publishable();
    }
    if (ok == !m_failing && (ok || error == m_lastError))
        return;
    if (!ok)
        qCWarning(lcShare) << "outbox cannot be written:" << error;
    m_failing = !ok;
    m_lastError = ok ? QString() : error;
    Q_EMIT StateChanged();
}
