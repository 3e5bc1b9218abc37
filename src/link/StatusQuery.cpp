#include "link/StatusQuery.h"

#include "link/SerialLink.h"

#include <utility>

using namespace ReceiverProtocol;

namespace {
const QByteArray kSync = QByteArrayLiteral("\x55\xAA");
} // namespace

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
        PassOnWaiting(port);
        port.Write(IdentifyRequest());
        m_step = StepKind::CheckIdentify;
        return kReplyWaitMs;
    case StepKind::CheckIdentify: {
        const auto reply = ReadReply(port, kIdentifyMinimum);
        const auto body = reply ? ParseIdentifyReply(*reply) : std::nullopt;
        if (!body)
            return FailAttempt();
        PassOnAfter(*reply, kIdentifyReplyLength);
        m_bodyText = BodyNumberText(*body);
        m_answer = AnswerFor(*body);
        m_step = StepKind::SendStatus;
        return kSettleMs;
    }
    case StepKind::SendStatus:
        PassOnWaiting(port);
        port.Write(IdentifiedStatusRequest(m_answer));
        m_step = StepKind::CheckStatus;
        return kReplyWaitMs;
    case StepKind::WakeUp:
        PassOnWaiting(port);
        port.Write(PlainWakeUp());
        m_step = StepKind::SendPlainStatus;
        return kWakeUpMs;
    case StepKind::SendPlainStatus:
        port.Write(PlainStatusRequest());
        m_step = StepKind::CheckStatus;
        return kReplyWaitMs;
    case StepKind::CheckStatus: {
        const auto reply = ReadReply(port, kStatusReplyLength);
        const auto status = reply ? ParseStatusReply(*reply) : std::nullopt;
        if (!status)
            return FailAttempt();
        PassOnAfter(*reply, kStatusReplyLength);
        return Succeed(*status);
    }
    case StepKind::Done:
        break;
    }
    return std::nullopt;
}

void StatusQuery::PassOnWaiting(QueryPort& port) {
    const qint64 waiting = port.BytesWaiting();
    if (waiting > 0)
        m_passedOn += port.Read(waiting);
}

std::optional<QByteArray> StatusQuery::ReadReply(QueryPort& port, qint64 minimum) {
    const qint64 waiting = port.BytesWaiting();
    if (waiting < minimum)
        return std::nullopt; // left waiting; the next attempt passes it on
    const QByteArray bytes = port.Read(waiting);
    const qsizetype sync = bytes.indexOf(kSync);
    // Bytes ahead of the reply are the receiver's own records; a damaged reply is dropped whole.
    m_passedOn += bytes.first(sync < 0 ? bytes.size() : sync);
    if (sync < 0)
        return std::nullopt;
    return bytes.sliced(sync);
}

void StatusQuery::PassOnAfter(const QByteArray& reply, qsizetype length) {
    m_passedOn += reply.sliced(length);
}

std::optional<int> StatusQuery::FailAttempt() {
    if (m_attempt < kAttempts) {
        ++m_attempt;
    } else if (m_dialect == Dialect::Identified) {
        m_dialect = Dialect::Plain;
        m_attempt = 1;
    } else {
        m_step = StepKind::Done;
        m_result = Result{};
        return std::nullopt;
    }
    m_step = m_dialect == Dialect::Identified ? StepKind::SendIdentify : StepKind::WakeUp;
    return kSettleMs;
}

std::optional<int> StatusQuery::Succeed(quint8 status) {
    m_step = StepKind::Done;
    m_result.ok = true;
    m_result.status = status;
    m_result.statusText = StatusText(status);
    if (m_storageModel)
        m_result.modelText = StorageModelText();
    else if (m_dialect == Dialect::Plain)
        m_result.modelText = PlainModelText();
    else
        m_result.modelText = m_bodyText;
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
