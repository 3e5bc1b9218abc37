#pragma once

#include "link/ReceiverProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class CSerialLink;

// What the status query needs of the link.
class QueryPort {
public:
    virtual ~QueryPort() = default;
    virtual void Write(QByteArrayView bytes) = 0;
    virtual qint64 BytesWaiting() = 0;
    virtual QByteArray Read(qint64 maximum) = 0;
};

// The serial link as the query's port.
class LinkQueryPort : public QueryPort {
public:
    explicit LinkQueryPort(CSerialLink& link) : m_link(link) {}
    void Write(QByteArrayView bytes) override;
    qint64 BytesWaiting() override;
    QByteArray Read(qint64 maximum) override;

private:
    CSerialLink& m_link;
};

// The receiver status query as a sequence of steps with waits between them, so the caller decides
// how to wait (a timer keeps the window alive; a test just adds up the waits).
//
// A receiver that is not the storage model is first asked in the identified dialect (identify,
// answer, status); when four attempts fail the plain dialect follows (wake-up, status), also with
// four attempts. The storage model is asked in the plain dialect only.
//
// The receiver may go on sending records while it is asked: whatever the query reads that is not
// a reply it waits for is kept in order for the line assembly (PassedOn), so no message is lost.
class StatusQuery {
public:
    static constexpr int kAttempts = 4;
    static constexpr int kSettleMs = 500;    // before each request: what is waiting is cleared
    static constexpr int kReplyWaitMs = 500; // between a request and reading its reply
    static constexpr int kWakeUpMs = 100;    // between the plain wake-up and the status request
    static constexpr qint64 kIdentifyMinimum = 8;

    enum class Dialect { Identified, Plain };

    struct Result {
        bool ok = false;
        QString modelText; // body number, "非加密信息机" or "存储信息机"
        quint8 status = 0;
        QString statusText;
    };

    explicit StatusQuery(bool storageModel);

    // The wait before the first step.
    int FirstWait() const { return kSettleMs; }
    // Runs the step that is due; returns the wait before the next one, or nothing when the query
    // has ended.
    std::optional<int> Step(QueryPort& port);

    bool IsDone() const { return m_step == StepKind::Done; }
    const Result& Outcome() const { return m_result; }
    Dialect CurrentDialect() const { return m_dialect; }
    int Attempt() const { return m_attempt; }
    // Bytes read that were not part of a reply, in the order they came.
    QByteArray TakePassedOn();

    static QString PlainModelText();
    static QString StorageModelText();

private:
    enum class StepKind { SendIdentify, CheckIdentify, SendStatus, CheckStatus, WakeUp, SendPlainStatus, Done };

    void PassOnWaiting(QueryPort& port);
    // Reads a reply of at least minimum bytes; the bytes before its sync are passed on.
    std::optional<QByteArray> ReadReply(QueryPort& port, qint64 minimum);
    // The bytes after a good reply of the given length are passed on.
    void PassOnAfter(const QByteArray& reply, qsizetype length);
    std::optional<int> FailAttempt();
    std::optional<int> Succeed(quint8 status);

    bool m_storageModel;
    Dialect m_dialect;
    int m_attempt = 1;
    StepKind m_step;
    ReceiverProtocol::Answer m_answer{};
    QString m_bodyText;
    Result m_result;
    QByteArray m_passedOn;
};

// Runs a status query on a timer: the event loop goes on between the steps.
class StatusQueryRunner : public QObject {
    Q_OBJECT
public:
    StatusQueryRunner(QueryPort& port, bool storageModel, QObject* parent = nullptr);

    void Start();
    // Stops at once; Finished() is not emitted.
    void Abort();
    bool IsRunning() const { return m_timer.isActive(); }
    StatusQuery& Query() { return m_query; }

Q_SIGNALS:
    void Finished();

private:
    void OnTimeout();

    QueryPort& m_port;
    StatusQuery m_query;
    QTimer m_timer;
};
