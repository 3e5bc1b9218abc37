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
    [[nodiscard]] OpenResult OpenPort(const QString& device, qint32 baudRate);
    bool IsOpen() const { return m_port.isOpen(); }
    QString Device() const { return m_device; }
    qint32 BaudRate() const { return m_port.baudRate(); }

    // Drops RTS, closes the port and, after a quiet time that lets the receiver see it switched
    // off, emits Closed(). Opening again before that waits for the rest of the quiet time, so
    // the order stays: RTS drop, close, quiet time, Closed(), open. Nothing happens when the
    // link is closed.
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
    // link is closed when it arrives.
    void DeviceLost();
    void Closed();

private:
    void OnError(QSerialPort::SerialPortError error);
    void ClosePort();
    void FinishCloseWait();

    QSerialPort m_port;
    QString m_device;
    QTimer m_closeWait;
    QDeadlineTimer m_closeDeadline;
    bool m_rts = false;
    bool m_lost = false;
    quint64 m_opening = 0; // counts the opens, so a late loss report cannot close a later open
};
