// SPDX-License-Identifier: GPL-3.0-or-later
#include "Simulator.h"
#include "base/Mailboxes.h"

namespace {
constexpr int kMaxRecordsPerTick = 200;
constexpr int kRandomChunkMax = 600; // reads of more than 512 bytes happen too
constexpr int kRetryMs = 5;
} // namespace

Simulator::Simulator(Endpoint& endpoint, const Options& options)
    : m_endpoint(endpoint), m_options(options), m_texts(options.seed), m_random(options.seed + 1) {
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, &Simulator::WriteChunk);
    connect(&m_rateTimer, &QTimer::timeout, this, &Simulator::Generate);
    connect(&m_endpoint, &Endpoint::PowerChanged, this, &Simulator::OnPower);
    connect(&m_endpoint, &Endpoint::Received, this, &Simulator::OnReceived);
}

void Simulator::OnPower(bool on) {
    m_rateTimer.stop();
    m_input.clear();
    if (!on) {
        // A receiver without power sends nothing; what it had not sent yet is gone.
        m_units.clear();
        m_sentOfFirst = 0;
        return;
    }
    if (!m_replayed && !m_options.replay.isEmpty()) {
        m_replayed = true;
        // One entry per record, so junk and replies go between records.
        qsizetype from = 0;
        while (from < m_options.replay.size()) {
            qsizetype end = m_options.replay.indexOf('\r', from);
            end = end < 0 ? m_options.replay.size() : end + 1;
            if (end < m_options.replay.size() && m_options.replay[end] == '\n')
                ++end;
            Enqueue(m_options.replay.sliced(from, end - from));
            from = end;
        }
    }
    if (m_options.ratePerMinute > 0) {
        // Power-on: a greeting and the name of every mailbox, then the stream at the chosen rate.
        SendRecord(1, m_texts.Banner());
        for (int mailbox = 1; mailbox <= kMailboxCount; ++mailbox)
            SendRecord(mailbox, m_texts.Naming(mailbox));
        m_generated = 0;
        m_poweredFor.start();
        m_rateTimer.start(qBound(1, 60000 / m_options.ratePerMinute, 1000));
    }
}

void Simulator::Generate() {
    qint64 due = m_poweredFor.elapsed() * m_options.ratePerMinute / 60000 - m_generated;
    if (m_options.count >= 0 && m_generated + due >= m_options.count) {
        due = m_options.count - m_generated;
        m_rateTimer.stop();
    }
    for (qint64 i = 0; i < qMin<qint64>(due, kMaxRecordsPerTick); ++i) {
        const int mailbox = 1 + m_random.bounded(kMailboxCount);
        const int kind = m_random.bounded(100);
        if (kind < 3)
            SendRecord(mailbox, m_texts.Naming(mailbox));
        else if (kind < 6)
            SendRecord(mailbox, m_texts.Banner());
        else
            SendRecord(mailbox, m_texts.Offer());
    }
    m_generated += due;
}

void Simulator::SendRecord(int mailbox, const QByteArray& text) {
    Enqueue(char(mailbox) + QByteArray("\n") + text + "\r\n");
}

void Simulator::Enqueue(const QByteArray& unit) {
    if (m_options.noise && m_random.bounded(2) == 0) {
        QByteArray junk(m_random.bounded(1, 24), Qt::Uninitialized);
        for (char& c : junk) {
            c = char(m_random.bounded(256));
            if (c == '\x55')
                c = '\x54'; // junk never fakes the start of a status reply
        }
        m_units.append(junk);
    }
    m_units.append(unit);
    ScheduleWrite();
}

void Simulator::EnqueueReply(const QByteArray& reply) {
    // Right after the record being written, ahead of everything else.
    m_units.insert(m_sentOfFirst > 0 ? 1 : 0, reply);
    ScheduleWrite();
}

void Simulator::ScheduleWrite(int delayMs) {
    if (!m_writeTimer.isActive())
        m_writeTimer.start(delayMs);
}

void Simulator::WriteChunk() {
    if (m_units.isEmpty() || !m_endpoint.IsPowered())
        return;
    qsizetype size = m_options.chunk > 0   ? m_options.chunk
                     : m_options.chunk < 0 ? m_random.bounded(1, kRandomChunkMax + 1)
                                           : 4096;
    QByteArray chunk;
    for (qsizetype i = 0; i < m_units.size() && chunk.size() < size; ++i) {
        const qsizetype from = i == 0 ? m_sentOfFirst : 0;
        chunk += m_units[i].sliced(from, qMin(m_units[i].size() - from, size - chunk.size()));
    }
    qint64 written = m_endpoint.Write(chunk);
    const qint64 taken = written;
    if (m_options.log && taken > 0)
        m_options.log->write(chunk.first(taken));
    while (written > 0) {
        const qsizetype left = m_units.first().size() - m_sentOfFirst;
        if (written < left) {
            m_sentOfFirst += written;
            break;
        }
        written -= left;
        m_units.removeFirst();
        m_sentOfFirst = 0;
    }
    if (!m_units.isEmpty())
        // Random sizes leave the reader a moment, so it sees them as separate reads.
        ScheduleWrite(taken < chunk.size() ? kRetryMs : m_options.chunk < 0 ? m_random.bounded(2) : 0);
}

void Simulator::OnReceived(const QByteArray& bytes) {
    for (const char c : bytes) {
        m_dollars = c == '$' ? m_dollars + 1 : 0;
        if (m_dollars == 2) {
            ++m_polls;
            m_dollars = 0;
        }
    }
    using namespace ReceiverProtocol;
    m_input += bytes;
    const Dialect dialect = m_options.model == Model::Identified ? Dialect::Identified : Dialect::Plain;
    while (true) {
        const RequestScan scan = FindRequest(m_input, dialect);
        m_input.remove(0, scan.consumed);
        if (!scan.request)
            break;
        switch (scan.request->kind) {
        case Request::Kind::Identify:
            EnqueueReply(IdentifyReply(m_options.body));
            break;
        case Request::Kind::IdentifiedStatus:
            // Only the right answer to its body number gets the status.
            if (scan.request->answer == AnswerFor(m_options.body))
                EnqueueReply(StatusReply(m_options.status));
            break;
        case Request::Kind::PlainStatus:
            EnqueueReply(StatusReply(m_options.status));
            break;
        }
    }
}
