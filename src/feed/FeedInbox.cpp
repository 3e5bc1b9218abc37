// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/FeedInbox.h"

#include "base/FramedLog.h"
#include "base/SyncedAppender.h"
#include "feed/ShareLogging.h"

#include <QtEndian>

namespace {

constexpr FramedLog::Mark kMark = {'\x50', '\x49', '\x42', '\xA5'};
constexpr quint32 kMaxEntry = 1024 * 1024;

void AppendNumber(QByteArray& out, auto value) {
    char bytes[sizeof value];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof value);
}

// Reads the fields of an entry in order; any read past the end makes the entry unsound.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    template <typename T> T Number() {
        if (!Has(sizeof(T)))
            return 0;
        const T value = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return value;
    }
    QByteArrayView Bytes(qsizetype n) {
        if (!Has(n))
            return {};
        const QByteArrayView out = m_bytes.sliced(m_pos, n);
        m_pos += n;
        return out;
    }
    QByteArrayView Rest() { return Bytes(m_bytes.size() - m_pos); }
    bool Ok() const { return m_ok; }

private:
    bool Has(qsizetype n) {
        m_ok = m_ok && n >= 0 && n <= m_bytes.size() - m_pos;
        return m_ok;
    }
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

QByteArray Head(char tag, quint64 seq, const QString& feed) {
    QByteArray out(1, tag);
    AppendNumber(out, seq);
    const QByteArray name = feed.toUtf8().left(255);
    out += char(name.size());
    out += name;
    return out;
}

} // namespace

FeedInbox::FeedInbox(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

FeedInbox::~FeedInbox() = default;

QByteArray FeedInbox::EncodeMessage(const FeedPayload::FeedMessage& message) {
    QByteArray payload = Head('M', message.seq, message.feed);
    AppendNumber(payload, quint16(message.label.size()));
    payload += message.label;
    payload += message.record;
    return FramedLog::Encode(kMark, payload);
}

QByteArray FeedInbox::EncodeState(const QString& feed, const FeedState& state) {
    QByteArray payload = Head('S', state.highest, feed);
    AppendNumber(payload, quint32(state.missing.size()));
    for (const quint64 seq : state.missing)
        AppendNumber(payload, seq);
    return FramedLog::Encode(kMark, payload);
}

bool FeedInbox::Mark(FeedState& state, quint64 seq, qsizetype* missingChange) {
    qsizetype change = 0;
    if (seq > state.highest) {
        if (state.highest) {
            // Remember the skipped ones, at most kMaxMissing (the newest).
            for (quint64 s = qMax(state.highest + 1, seq > kMaxMissing ? seq - kMaxMissing : 1); s < seq; ++s)
                change += state.missing.insert(s).second;
        }
        state.highest = seq;
    } else if (state.missing.erase(seq)) {
        change = -1;
    } else {
        return false;
    }
    while (state.missing.size() > size_t(kMaxMissing)) {
        state.missing.erase(state.missing.begin());
        --change;
    }
    if (missingChange)
        *missingChange += change;
    return true;
}

FeedInbox::Contents FeedInbox::Decode(QByteArrayView bytes) {
    Contents contents;
    contents.damagedBytes = FramedLog::Decode(bytes, kMark, kMaxEntry, [&](QByteArrayView payload) {
        Reader r(payload);
        const QByteArrayView tag = r.Bytes(1);
        const quint64 seq = r.Number<quint64>();
        const QString feed = QString::fromUtf8(r.Bytes(r.Number<quint8>()));
        if (!r.Ok() || feed.isEmpty() || seq == 0)
            return false;
        if (tag[0] == 'S') {
            const quint32 count = r.Number<quint32>();
            FeedState state{seq, {}};
            for (quint32 i = 0; i < count && r.Ok(); ++i)
                state.missing.insert(r.Number<quint64>());
            if (!r.Ok() || !r.Rest().isEmpty())
                return false;
            contents.feeds.insert(feed, std::move(state));
            return true;
        }
        if (tag[0] != 'M')
            return false;
        const QByteArrayView label = r.Bytes(r.Number<quint16>());
        const QByteArrayView record = r.Rest();
        if (!r.Ok() || record.isEmpty())
            return false;
        FeedPayload::FeedMessage message;
        message.feed = feed;
        message.seq = seq;
        message.label = label.toByteArray();
        message.record = record.toByteArray();
        if (Mark(contents.feeds[feed], seq, nullptr)) // a retried append may repeat one
            contents.messages.append(std::move(message));
        return true;
    });
    return contents;
}

bool FeedInbox::Open(QString* error) {
    const std::optional<QByteArray> bytes = FramedLog::ReadFile(m_path, error);
    if (!bytes)
        return false;
    Contents contents = Decode(*bytes);
    if (contents.damagedBytes)
        qCWarning(lcShare) << "inbox:" << contents.damagedBytes << "damaged bytes passed over in" << m_path;
    m_feeds = std::move(contents.feeds);
    m_unconfirmed = std::move(contents.messages);
    m_missing = 0;
    for (const FeedState& state : std::as_const(m_feeds))
        m_missing += qsizetype(state.missing.size());
    m_fileBytes = bytes->size();
    m_writer = std::make_unique<SyncedAppender>(m_path);
    connect(m_writer.get(), &SyncedAppender::Written, this, &FeedInbox::Written);
    return true;
}

bool FeedInbox::Take(FeedPayload::FeedMessage message) {
    FeedState& state = m_feeds[message.feed];
    const quint64 before = state.highest;
    qsizetype change = 0;
    if (!Mark(state, message.seq, &change))
        return false;
    if (change > 0)
        qCWarning(lcShare).noquote() << "feed" << message.feed << "seq" << message.seq << "follows" << before << "-"
                                     << change << "missing";
    m_missing += change;
    QByteArray bytes = EncodeMessage(message);
    m_fileBytes += bytes.size();
    m_waiting.append(std::move(message));
    m_writer->Append(std::move(bytes), ++m_taken);
    if (change)
        Q_EMIT StateChanged();
    return true;
}

void FeedInbox::Written(quint64 upTo, bool ok, const QString& error) {
    // Handed on also when the disk fails: receiving never waits for it; the store keeps them.
    while (m_handed < upTo && !m_waiting.isEmpty()) {
        ++m_handed;
        const FeedPayload::FeedMessage message = m_waiting.takeFirst();
        Q_EMIT Ready(message);
    }
    if (ok == !m_failing && (ok || error == m_lastError))
        return;
    if (!ok)
        qCWarning(lcShare) << "inbox cannot be written:" << error;
    m_failing = !ok;
    m_lastError = ok ? QString() : error;
    Q_EMIT StateChanged();
}

quint64 FeedInbox::Highest(const QString& feed) const {
    return m_feeds.value(feed).highest;
}

qsizetype FeedInbox::Missing() const {
    return m_missing;
}

void FeedInbox::Compact() {
    // The states written count every message taken: none may still be on its way.
    if (!m_waiting.isEmpty())
        return;
    QByteArray bytes;
    for (auto it = m_feeds.cbegin(); it != m_feeds.cend(); ++it)
        if (it->highest)
            bytes += EncodeState(it.key(), *it);
    m_fileBytes = bytes.size();
    m_unconfirmed.clear();
    m_writer->Rewrite(std::move(bytes));
}
