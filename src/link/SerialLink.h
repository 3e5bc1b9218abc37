// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

// The serial link to the receiver. While the link is open DTR and RTS are asserted, which powers
// the receiver; RTS is dropped before the port closes. Everything runs on the thread that owns
// the link: arriving bytes are announced by DataReady().
class CSerialLink : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kInputBufferSize = 10000;
    static constexpr int kCloseWaitMs = 100;

    explicit CSerialLink(QObject* parent = nullptr);
    ~CSerialLink() override;

    // How an opening went: the port's own error text when it failed (also logged), empty when
    // the link is open.
    struct OpenResult {
        QString error;
        explicit operator bool() const { return error.isEmpty(); }
    };
    // Opens the device with the receiver's line settings: the baud rate, 8 data bits, no parity,
    // one stop bit, no flow control. Succeeds at once when the link is already open. A device
    // without modem-control lines (a pseudo-terminal) is opened all the same.
    // Ends a time away (below) when it succeeds.
    [[nodiscard]] OpenResult OpenPort(const QString& device, qint32 baudRate);
    bool IsOpen() const { return m_port.isOpen(); }

    // When the open device goes away (adapter pulled, pseudo-terminal closed), the link is away:
    // it is meant to be open, and it tries to open the device again every kReopenMs by the path
    // it was opened with, so a new device node behind the same link is found. A reopen sets the
    // lines as an open does. CloseLink() ends the time away.
    static constexpr int kReopenMs = 2000;
    // Why the device cannot be opened while away.
    enum class Away { Removed, NoPermission, Busy };
    Q_ENUM(Away)
    bool IsAway() const { return m_reopen.isActive(); }
    Away AwayReason() const { return m_awayReason; }
    // While away: the next reopen uses this baud rate (the receiver model was switched).
    void ReopenAt(qint32 baudRate) { m_baudRate = baudRate; }
    // The reason an open failed with the port's error: a missing device is removed, one that is
    // there but cannot be opened is refused by its permissions or held by another program.
    static Away ReasonFor(QSerialPort::SerialPortError error, bool accessible);
    QString Device() const { return m_device; }
    qint32 BaudRate() const { return m_port.baudRate(); }

    // Drops RTS, closes the port and, after a quiet time that lets the receiver see it switched
    // off, emits Closed(). Opening again before that waits for the rest of the quiet time, so
    // the order stays: RTS drop, close, quiet time, Closed(), open. While away it only stops the
    // reopening, and Closed() follows the same quiet time. Nothing happens when the link is closed.
    void CloseLink();
    bool IsClosing() const { return m_closeWait.isActive(); }

    void SetRts(bool on);
    bool Rts() const { return m_rts; }

    // Returns the count handed to the port, 0 when the link is closed. Write errors are not
    // reported, as the receiver gives no acknowledgement anyway.
    qint64 WriteBytes(QByteArrayView bytes);
    // What is already waiting, at most maximum bytes; never waits for more.
    QByteArray ReadBytes(qint64 maximum);
    qint64 BytesWaiting() const;

Q_SIGNALS:
    void DataReady();
    // The open device went away (adapter unplugged, pseudo-terminal closed). Emitted once; the
    // port is closed and the link away when it arrives.
    void DeviceLost();
    // While away, a reopen failed for another reason than the last one (the loss counts as
    // Removed): one signal per change, none per attempt.
    void StillAway(CSerialLink::Away reason);
    // The device is open again by its path, the lines set as an open sets them.
    void DeviceBack();
    void Closed();

private:
    void OnError(QSerialPort::SerialPortError error);
    void ClosePort();
    void FinishCloseWait();
    void TryReopen();

    QSerialPort m_port;
    QString m_device;
    QTimer m_closeWait;
    QTimer m_reopen;
    Away m_awayReason = Away::Removed;
    qint32 m_baudRate = 0;
    QDeadlineTimer m_closeDeadline;
    bool m_rts = false;
    bool m_lost = false;
    quint64 m_opening = 0; // counts the opens, so a late loss report cannot close a later open
};
