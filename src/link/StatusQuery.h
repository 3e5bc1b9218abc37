// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/ReceiverProtocol.h"

#include <QByteArray>
#include <QList>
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

// Parts the bytes read while the receiver is asked into its reply frames and everything else (the
// records it sends meanwhile), whatever the reads cut. A frame starts at 0x55 0xAA and is a whole
// identify reply (9 bytes, checked) or else a whole status reply (33 bytes, checked); a frame cut
// at the end of a read is held until its rest has come. A damaged frame is dropped as far as the
// reply its type byte names, but never past the start of a record or of another frame.
class ReplyFrameFilter {
public:
    // Takes the next bytes read; appends those that belong to no frame to passedOn, in order, and
    // returns the whole replies among them, in order.
    [[nodiscard]] QList<QByteArray> Feed(QByteArrayView bytes, QByteArray& passedOn);
    // No more bytes will come: a frame still held is taken as it stands.
    void Finish(QByteArray& passedOn);
    // True while bytes wait for more to decide whether they are part of a frame.
    bool IsHolding() const { return !m_held.isEmpty(); }

private:
    QList<QByteArray> Split(bool final, QByteArray& passedOn);

    QByteArray m_held; // a frame's start, or a last 0x55 that may begin one
};

// The receiver status query as a sequence of steps with waits between them, so the caller decides
// how to wait (a timer keeps the window alive; a test just adds up the waits).
//
// A receiver that is not the storage model is first asked in the identified dialect (identify,
// answer, status); when four attempts fail the plain dialect follows (wake-up, status), also with
// four attempts. The storage model is asked in the plain dialect only.
//
// The receiver may go on sending records while it is asked: whatever the query reads that is not
// part of a reply frame is kept in order for the line assembly (TakePassedOn), so no message is
// lost; replies, also late, damaged or cut ones, never reach it. When the query ends inside a
// frame, one short last step waits for the frame's rest.
class StatusQuery {
public:
    static constexpr int kAttempts = 4;
    static constexpr int kSettleMs = 500;    // before each request: what is waiting is cleared
    static constexpr int kReplyWaitMs = 500; // between a request and reading its reply
    static constexpr int kWakeUpMs = 100;    // between the plain wake-up and the status request
    static constexpr int kFrameRestMs = 100; // for the rest of a frame cut by the last read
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
    [[nodiscard]] std::optional<int> Step(QueryPort& port);

    bool IsDone() const { return m_step == StepKind::Done; }
    const Result& Outcome() const { return m_result; }
    Dialect CurrentDialect() const { return m_dialect; }
    int Attempt() const { return m_attempt; }
    // Bytes read that were not part of a reply frame, in the order they came.
    [[nodiscard]] QByteArray TakePassedOn();

    static QString PlainModelText();
    static QString StorageModelText();

private:
    enum class StepKind {
        SendIdentify,
        CheckIdentify,
        SendStatus,
        CheckStatus,
        WakeUp,
        SendPlainStatus,
        ReadFrameRest,
        Done
    };

    // Reads what is waiting; returns the whole replies in it.
    QList<QByteArray> ReadWaiting(QueryPort& port);
    // The replies read when at least minimum bytes are waiting, else none (the bytes stay waiting).
    QList<QByteArray> ReadReplies(QueryPort& port, qint64 minimum);
    std::optional<int> FailAttempt();
    std::optional<int> Succeed(quint8 status);
    std::optional<int> End();

    bool m_storageModel;
    Dialect m_dialect;
    int m_attempt = 1;
    StepKind m_step;
    ReceiverProtocol::Answer m_answer{};
    QString m_bodyText;
    Result m_result;
    ReplyFrameFilter m_frames;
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
