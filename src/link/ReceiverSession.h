// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/LineAssembler.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "link/StatusQuery.h"

#include <QObject>

class QTimer;

// The program's session with the receiver: the serial link, the line assembly of what arrives,
// the port bindings, the status query, and the receiver model with the storage model's poll.
// Complete records come out of RecordReceived() in the order they arrived, also those the
// receiver sent while it was asked for its status.
class ReceiverSession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReadChunk = 512;
    static constexpr int kStoragePollMs = 500;

    // The port bindings are kept in the file at portsPath.
    explicit ReceiverSession(const QString& portsPath, QObject* parent = nullptr);
    ~ReceiverSession() override;

    PortMap& Ports() { return m_ports; }
    CSerialLink& Link() { return m_link; }

    // Opens the device bound to the port (1-8); bytes that arrived while it was set up are read
    // at once. True when the link is open.
    [[nodiscard]] bool Open(int port, qint32 baudRate);
    // Closes the link; a running status query ends first, quietly, its records passed on.
    void Close();
    bool IsOpen() const { return m_link.IsOpen(); }
    // The device went away and is tried again every two seconds (CSerialLink).
    bool IsAway() const { return m_link.IsAway(); }
    // What the status bar says while the device of the port is away for that reason.
    static QString AwayText(const QString& port, CSerialLink::Away reason);

    // While reading is off, what arrives waits in the link; turned on, it is read at once.
    void SetReadingEnabled(bool enabled);
    bool ReadingEnabled() const { return m_readingEnabled; }
    // Forgets a record begun but not finished.
    void ResetReceiveBuffer();
    // Reads everything waiting and hands on the complete records.
    void ReadWaiting();

    // The storage model's receiver is polled every kStoragePollMs while the link is open and no
    // status query runs.
    void SetStorageModel(bool storageModel);
    bool StorageModel() const { return m_storageModel; }
    enum class Reopened { NotOpen, Opened, Failed };
    // Switches the receiver model; an open link is closed and opened again at the new model's
    // baud rate, a link whose device is away opens at that rate when the device is back.
    Reopened SwitchModel(bool storageModel, int port, qint32 baudRate);

    // Asks the receiver for its status in the current model; reading and the poll are off
    // meanwhile. closeAfter: the link is closed when the query ends (it was opened for the query).
    void StartStatusQuery(bool closeAfter);
    bool IsStatusQueryRunning() const { return m_query != nullptr; }

Q_SIGNALS:
    void RecordReceived(const QByteArray& record);
    // The link has had its quiet time after closing.
    void Closed();
    // The open device went away; the port is closed and the link away. A running status query
    // ends quietly, as interrupted, after this.
    void DeviceLost();
    void StillAway(CSerialLink::Away reason);
    // Open again; what waited is read.
    void DeviceBack();
    // The query's result, after the records that came meanwhile were handed on. interrupted:
    // the link was closed during the query.
    void StatusQueryFinished(const StatusQuery::Result& result, bool interrupted);

private:
    void FinishStatusQuery(bool interrupted);
    void PollStorage();

    CSerialLink m_link;
    LineAssembler m_assembler;
    PortMap m_ports;
    LinkQueryPort m_queryPort{m_link};
    StatusQueryRunner* m_query = nullptr;
    bool m_closeAfterQuery = false;
    bool m_storageModel = false;
    QTimer* m_pollTimer = nullptr;
    bool m_readingEnabled = true;
    bool m_reading = false; // inside ReadWaiting: a nested call leaves the bytes to the loop
};
