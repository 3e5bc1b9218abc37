// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

// Where the simulated receiver talks: the master side of a pseudo-terminal it created, or a
// serial device. The receiver is powered while the program holds the other side open, as the
// real one is powered by the RTS line of an open port.
class Endpoint : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString Path() const = 0;
    virtual bool IsPowered() const = 0;
    // Writes what the line takes now; returns the count taken (0 when it is full or off).
    virtual qint64 Write(QByteArrayView bytes) = 0;

Q_SIGNALS:
    void Received(const QByteArray& bytes);
    void PowerChanged(bool on);
};

class PtyEndpoint : public Endpoint {
    Q_OBJECT
public:
    // Creates the pseudo-terminal; on failure Path() is empty and error() says why.
    PtyEndpoint();
    ~PtyEndpoint() override;
    QString Path() const override { return m_path; }
    QString Error() const { return m_error; }
    bool IsPowered() const override { return m_powered; }
    qint64 Write(QByteArrayView bytes) override;

private:
    void CheckPower();
    void ReadInput();
    void SetPowered(bool on);

    int m_master = -1;
    QString m_path;
    QString m_error;
    bool m_powered = false;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    QTimer m_powerCheck;
};

class SerialEndpoint : public Endpoint {
    Q_OBJECT
public:
    explicit SerialEndpoint(const QString& device);
    bool Open(qint32 baudRate);
    QString Error() const { return m_port.errorString(); }
    QString Path() const override { return m_port.portName(); }
    bool IsPowered() const override { return m_port.isOpen(); }
    qint64 Write(QByteArrayView bytes) override;

private:
    QSerialPort m_port;
};
