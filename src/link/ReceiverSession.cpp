// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ReceiverSession.h"

#include "link/ReceiverProtocol.h"

#include <QTimer>

ReceiverSession::ReceiverSession(const QString& portsPath, QObject* parent) : QObject(parent), m_ports(portsPath) {
    setObjectName(QStringLiteral("receiverSession"));
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kStoragePollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ReceiverSession::PollStorage);
    connect(&m_link, &CSerialLink::DataReady, this, &ReceiverSession::ReadWaiting);
    connect(&m_link, &CSerialLink::Closed, this, &ReceiverSession::Closed);
    connect(&m_link, &CSerialLink::DeviceLost, this, [this] {
        Q_EMIT DeviceLost();
        // The receiver cannot answer through a vanished device: that is no fault of the receiver.
        if (m_query)
            FinishStatusQuery(true);
    });
    connect(&m_link, &CSerialLink::StillAway, this, &ReceiverSession::StillAway);
    connect(&m_link, &CSerialLink::DeviceBack, this, [this] {
        Q_EMIT DeviceBack();
        if (m_link.BytesWaiting() > 0)
            QTimer::singleShot(0, this, &ReceiverSession::ReadWaiting);
    });
}

ReceiverSession::~ReceiverSession() = default;

QString ReceiverSession::AwayText(const QString& port, CSerialLink::Away reason) {
    switch (reason) {
    case CSerialLink::Away::Removed:
        break;
    case CSerialLink::Away::NoPermission:
        return port + QStringLiteral(" 无权访问，等待恢复");
    case CSerialLink::Away::Busy:
        return port + QStringLiteral(" 被其他软件占用，等待释放");
    }
    return port + QStringLiteral(" 已经断开，等待重新接入");
}

bool ReceiverSession::Open(int port, qint32 baudRate) {
    if (!m_link.OpenPort(m_ports.DeviceFor(port), baudRate))
        return false;
    // Bytes may have arrived while the port was being set up.
    if (m_link.BytesWaiting() > 0)
        QTimer::singleShot(0, this, &ReceiverSession::ReadWaiting);
    return true;
}

void ReceiverSession::Close() {
    if (m_query)
        FinishStatusQuery(true);
    // Closed() follows once the receiver has had its quiet time.
    m_link.CloseLink();
}

void ReceiverSession::SetStorageModel(bool storageModel) {
    m_storageModel = storageModel;
    if (m_storageModel && !m_query)
        m_pollTimer->start();
    else
        m_pollTimer->stop();
}

ReceiverSession::Reopened ReceiverSession::SwitchModel(bool storageModel, int port, qint32 baudRate) {
    const bool wasOpen = IsOpen();
    if (wasOpen)
        Close();
    SetStorageModel(storageModel);
    // A device that is away opens at the new rate when it is back.
    if (IsAway())
        m_link.ReopenAt(baudRate);
    if (!wasOpen)
        return Reopened::NotOpen;
    return Open(port, baudRate) ? Reopened::Opened : Reopened::Failed;
}

void ReceiverSession::PollStorage() {
    if (IsOpen())
        m_link.WriteBytes(ReceiverProtocol::StoragePoll());
}

void ReceiverSession::SetReadingEnabled(bool enabled) {
    m_readingEnabled = enabled;
    // What waited meanwhile is read at once, not only when the next byte arrives.
    if (enabled && IsOpen() && m_link.BytesWaiting() > 0)
        QTimer::singleShot(0, this, &ReceiverSession::ReadWaiting);
}

void ReceiverSession::ResetReceiveBuffer() {
    m_assembler = LineAssembler();
}

void ReceiverSession::ReadWaiting() {
    // Handing a record on may open a message box, whose event loop brings the next
    // notification; the loop below reads those bytes in turn, so records keep their order.
    if (m_reading)
        return;
    m_reading = true;
    while (m_readingEnabled && m_link.BytesWaiting() > 0) {
        const QByteArray chunk = m_link.ReadBytes(kReadChunk);
        if (chunk.isEmpty())
            break;
        for (const QByteArray& record : m_assembler.Feed(chunk))
            Q_EMIT RecordReceived(record);
    }
    m_reading = false;
}

void ReceiverSession::StartStatusQuery(bool closeAfter) {
    if (m_query)
        return;
    m_pollTimer->stop();
    // The query reads the replies itself; records arriving meanwhile are handed on after it.
    m_readingEnabled = false;
    m_closeAfterQuery = closeAfter;
    m_query = new StatusQueryRunner(m_queryPort, m_storageModel, this);
    connect(m_query, &StatusQueryRunner::Finished, this, [this] { FinishStatusQuery(false); });
    m_query->Start();
}

void ReceiverSession::FinishStatusQuery(bool interrupted) {
    StatusQueryRunner* query = std::exchange(m_query, nullptr);
    query->Abort();
    // Later: this may run inside the query's own signal.
    query->deleteLater();
    const StatusQuery::Result result = query->Query().Outcome();
    const QByteArray passedOn = query->Query().TakePassedOn();

    // What the receiver sent while it was asked, then what is still waiting, before the link
    // may close. A box opened on the way must not let newer bytes overtake them.
    m_readingEnabled = true;
    m_reading = true;
    for (const QByteArray& record : m_assembler.Feed(passedOn))
        Q_EMIT RecordReceived(record);
    m_reading = false;
    ReadWaiting();
    if (!interrupted && m_closeAfterQuery)
        m_link.CloseLink();
    SetStorageModel(m_storageModel);
    Q_EMIT StatusQueryFinished(result, interrupted);
}
