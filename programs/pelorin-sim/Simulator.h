// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Endpoint.h"
#include "FreightTexts.h"
#include "link/ReceiverProtocol.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

// Plays the receiver: streams records to the seven mailboxes, replays a file, cuts what it
// writes into chosen sizes, puts junk between records, and answers status requests in the
// dialect of its model.
class Simulator : public QObject {
    Q_OBJECT
public:
    enum class Model { Identified, Plain, Storage };

    struct Options {
        int ratePerMinute = 12;
        QByteArray replay;  // raw bytes to send once the receiver is powered
        int chunk = 0;      // bytes per write: 0 = whatever the line takes, -1 = random
        bool noise = false; // junk bytes between records
        Model model = Model::Identified;
        quint8 status = 0x02;
        ReceiverProtocol::BodyNumber body = {0x0a, 0x1b, 0x2c, 0x3d};
        quint32 seed = 1;
        qint64 count = -1;        // generated records to send in all; -1: no end
        QIODevice* log = nullptr; // where every byte written to the line goes too
    };

    Simulator(Endpoint& endpoint, const Options& options);

    int Polls() const { return m_polls; }

private:
    void OnPower(bool on);
    void OnReceived(const QByteArray& bytes);
    void Generate();
    void SendRecord(int mailbox, const QByteArray& text);
    void Enqueue(const QByteArray& unit);
    void EnqueueReply(const QByteArray& reply);
    void ScheduleWrite(int delayMs = 0);
    void WriteChunk();

    Endpoint& m_endpoint;
    Options m_options;
    FreightTexts m_texts;
    QRandomGenerator m_random;

    // What is still to be sent, one entry per record, junk run or reply, so a reply never
    // lands inside a record. m_sentOfFirst bytes of the first entry are out already.
    QList<QByteArray> m_units;
    qsizetype m_sentOfFirst = 0;
    QTimer m_writeTimer;

    QTimer m_rateTimer;
    QElapsedTimer m_poweredFor;
    qint64 m_generated = 0;
    bool m_replayed = false;

    QByteArray m_input;
    int m_dollars = 0; // '$' bytes in a row not yet counted as a poll
    int m_polls = 0;
};
