// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/StatusQuery.h"

#include "link/SerialLink.h"

#include <utility>

using namespace ReceiverProtocol;

namespace {
const QByteArray kSync = QByteArrayLiteral("\x55\xAA");
constexpr char kLf = 0x0A;

bool IsMailboxByte(char c) {
    return c >= 0x01 && c <= 0x07;
}

// The length of a whole reply at the start of the bytes, or 0.
qsizetype WholeReplyLength(QByteArrayView frame) {
    if (frame.size() >= kIdentifyReplyLength && ParseIdentifyReply(frame.first(kIdentifyReplyLength)))
        return kIdentifyReplyLength;
    if (frame.size() >= kStatusReplyLength && ParseStatusReply(frame.first(kStatusReplyLength)))
        return kStatusReplyLength;
    return 0;
}

// How much of a frame that is no whole reply is dropped: as much as the reply its type byte names,
// but a record or frame that starts inside it is kept, so a frame that lost bytes cannot take the
// start of the record behind it.
qsizetype DamagedLength(QByteArrayView frame) {
    const bool identify = frame.size() > 2 && quint8(frame[2]) == kIdentifyReplyType;
    const qsizetype length = qMin(identify ? kIdentifyReplyLength : kStatusReplyLength, frame.size());
    for (qsizetype i = 2; i < length; ++i) {
        const bool recordStarts = IsMailboxByte(frame[i]) && i + 1 < frame.size() && frame[i + 1] == kLf;
        if (recordStarts || frame.sliced(i).startsWith(kSync))
            return i;
    }
    return length;
}
} // namespace

QList<QByteArray> ReplyFrameFilter::Feed(QByteArrayView bytes, QByteArray& passedOn) {
    m_held += bytes;
    return Split(false, passedOn);
}

void ReplyFrameFilter::Finish(QByteArray& passedOn) {
    // A whole reply is never held, so nothing is found here.
    Split(true, passedOn);
}

QList<QByteArray> ReplyFrameFilter::Split(bool final, QByteArray& passedOn) {
    const QByteArray bytes = std::exchange(m_held, {});
    QList<QByteArray> replies;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype sync = bytes.indexOf(kSync, at);
        if (sync < 0) {
            // A last 0x55 may be the first half of a sync pair still to come.
            const qsizetype end = !final && bytes.endsWith(kSync[0]) ? bytes.size() - 1 : bytes.size();
            passedOn += QByteArrayView(bytes).sliced(at, end - at);
            m_held = bytes.sliced(end);
            break;
        }
        passedOn += QByteArrayView(bytes).sliced(at, sync - at);
        const QByteArrayView frame = QByteArrayView(bytes).sliced(sync);
        if (const qsizetype length = WholeReplyLength(frame)) {
            replies.append(frame.first(length).toByteArray());
            at = sync + length;
        } else if (!final && frame.size() <= kStatusReplyLength) {
            // It may still become a whole reply; and one byte past the longest reply shows whether
            // a mailbox byte at its end starts a record.
            m_held = frame.toByteArray();
            break;
        } else {
            at = sync + DamagedLength(frame);
        }
    }
    return replies;
}

void LinkQueryPort::Write(QByteArrayView bytes) {
    m_link.WriteBytes(bytes);
}

qint64 LinkQueryPort::BytesWaiting() {
    return m_link.BytesWaiting();
}

QByteArray LinkQueryPort::Read(qint64 maximum) {
    return m_link.ReadBytes(maximum);
}

StatusQuery::StatusQuery(bool storageModel)
    : m_storageModel(storageModel), m_dialect(storageModel ? Dialect::Plain : Dialect::Identified),
      m_step(storageModel ? StepKind::WakeUp : StepKind::SendIdentify) {}

QString StatusQuery::PlainModelText() {
    return QStringLiteral("非加密信息机");
}

QString StatusQuery::StorageModelText() {
    return QStringLiteral("存储信息机");
}

QByteArray StatusQuery::TakePassedOn() {
    return std::exchange(m_passedOn, {});
}

std::optional<int> StatusQuery::Step(QueryPort& port) {
    switch (m_step) {
    case StepKind::SendIdentify:
        ReadWaiting(port);
        port.Write(IdentifyRequest());
        m_step = StepKind::CheckIdentify;
        return kReplyWaitMs;
    case StepKind::CheckIdentify: {
        std::optional<BodyNumber> body;
        for (const QByteArray& reply : ReadReplies(port, kIdentifyMinimum)) {
            if ((body = ParseIdentifyReply(reply)))
                break;
        }
        if (!body)
            return FailAttempt();
        m_bodyText = BodyNumberText(*body);
        m_answer = AnswerFor(*body);
        m_step = StepKind::SendStatus;
        return kSettleMs;
    }
    case StepKind::SendStatus:
        ReadWaiting(port);
        port.Write(IdentifiedStatusRequest(m_answer));
        m_step = StepKind::CheckStatus;
        return kReplyWaitMs;
    case StepKind::WakeUp:
        ReadWaiting(port);
        port.Write(PlainWakeUp());
        m_step = StepKind::SendPlainStatus;
        return kWakeUpMs;
    case StepKind::SendPlainStatus:
        port.Write(PlainStatusRequest());
        m_step = StepKind::CheckStatus;
        return kReplyWaitMs;
    case StepKind::CheckStatus: {
        // A late identify reply ahead of the status reply does not hide it.
        for (const QByteArray& reply : ReadReplies(port, kStatusReplyLength)) {
            if (const std::optional<quint8> status = ParseStatusReply(reply))
                return Succeed(*status);
        }
        return FailAttempt();
    }
    case StepKind::ReadFrameRest:
        ReadWaiting(port);
        m_frames.Finish(m_passedOn);
        m_step = StepKind::Done;
        break;
    case StepKind::Done:
        break;
    }
    return std::nullopt;
}

QList<QByteArray> StatusQuery::ReadWaiting(QueryPort& port) {
    const qint64 waiting = port.BytesWaiting();
    if (waiting <= 0)
        return {};
    return m_frames.Feed(port.Read(waiting), m_passedOn);
}

QList<QByteArray> StatusQuery::ReadReplies(QueryPort& port, qint64 minimum) {
    if (port.BytesWaiting() < minimum)
        return {}; // left waiting; the next attempt reads it
    return ReadWaiting(port);
}

std::optional<int> StatusQuery::FailAttempt() {
    if (m_attempt < kAttempts) {
        ++m_attempt;
    } else if (m_dialect == Dialect::Identified) {
        m_dialect = Dialect::Plain;
        m_attempt = 1;
    } else {
        m_result = Result{};
        return End();
    }
    m_step = m_dialect == Dialect::Identified ? StepKind::SendIdentify : StepKind::WakeUp;
    return kSettleMs;
}

std::optional<int> StatusQuery::Succeed(quint8 status) {
    m_result.ok = true;
    m_result.status = status;
    m_result.statusText = StatusText(status);
    if (m_storageModel)
        m_result.modelText = StorageModelText();
    else if (m_dialect == Dialect::Plain)
        m_result.modelText = PlainModelText();
    else
        m_result.modelText = m_bodyText;
    return End();
}

std::optional<int> StatusQuery::End() {
    if (m_frames.IsHolding()) {
        m_step = StepKind::ReadFrameRest;
        return kFrameRestMs;
    }
    m_step = StepKind::Done;
    return std::nullopt;
}

StatusQueryRunner::StatusQueryRunner(QueryPort& port, bool storageModel, QObject* parent)
    : QObject(parent), m_port(port), m_query(storageModel) {
    m_timer.setSingleShot(true);
    // The waits add up to seconds; coarse timers would stretch them.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StatusQueryRunner::OnTimeout);
}

void StatusQueryRunner::Start() {
    m_timer.start(m_query.FirstWait());
}

void StatusQueryRunner::Abort() {
    m_timer.stop();
}

void StatusQueryRunner::OnTimeout() {
    if (const std::optional<int> wait = m_query.Step(m_port)) {
        m_timer.start(*wait);
        return;
    }
    Q_EMIT Finished();
}
