// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SerialLink.h"

#include "base/Logging.h"

#include <QFileInfo>
#include <QThread>
#include <unistd.h>

// The close wait is single-shot and is the only source of Closed(), so Closed() arrives one quiet
// time after CloseLink(). Port errors go to OnError, and the reopen timer drives TryReopen only
// while the link is away.
CSerialLink::CSerialLink(QObject* parent) : QObject(parent) {
    m_closeWait.setSingleShot(true);
    connect(&m_closeWait, &QTimer::timeout, this, &CSerialLink::Closed);
    connect(&m_port, &QSerialPort::readyRead, this, &CSerialLink::DataReady);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CSerialLink::OnError);
    m_reopen.setInterval(kReopenMs);
    connect(&m_reopen, &QTimer::timeout, this, &CSerialLink::TryReopen);
}

CSerialLink::~CSerialLink() {
    if (IsOpen())
        ClosePort();
}

CSerialLink::OpenResult CSerialLink::OpenPort(const QString& device, qint32 baudRate) {
    if (IsOpen())
        return {};
    // Opening during the quiet time first sleeps out its rest and emits Closed(), which keeps the
    // order RTS drop, close, quiet time, Closed(), open.
    if (m_closeWait.isActive())
        FinishCloseWait();
    const auto failed = [this, &device](const QString& error) {
        if (!IsAway()) // the attempts while away say only what changes (TryReopen)
            qCWarning(lcLink).noquote() << "cannot open" << device << ":" << error;
        return OpenResult{error};
    };
    if (device.isEmpty())
        return failed(QStringLiteral("no device is bound to the port"));
    m_device = device;
    m_port.setPortName(device);
    // This limits how many unread bytes the port holds for the link.
    m_port.setReadBufferSize(kInputBufferSize);
    if (!m_port.open(QIODevice::ReadWrite))
        return failed(m_port.errorString());
    const bool settled = m_port.setBaudRate(baudRate) && m_port.setDataBits(QSerialPort::Data8) &&
                         m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
                         m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!settled) {
        const QString error = m_port.errorString();
        m_port.close();
        return failed(error);
    }
    // Clearing m_lost lets the next loss be reported. Counting the open makes a queued loss
    // handler from an earlier open find a different count and do nothing. Stopping the reopen
    // timer ends the time away.
    m_lost = false;
    ++m_opening;
    m_baudRate = baudRate;
    m_reopen.stop();
    // A pseudo-terminal has no modem-control lines and refuses these; that is no reason to fail.
    m_port.setDataTerminalReady(true);
    SetRts(true);
    // This drops the error a refused DTR left on a pseudo-terminal.
    m_port.clearError();
    return {};
}

void CSerialLink::CloseLink() {
    if (!IsOpen() && !IsAway())
        return;
    // While away the port is already closed, so only the reopening stops, but the same quiet time
    // and Closed() still follow.
    if (IsAway()) {
        m_reopen.stop();
        qCInfo(lcLink).noquote() << "no longer waiting for" << m_device;
    } else {
        ClosePort();
    }
    // The deadline lets FinishCloseWait sleep only what is left. For example, an open 30 ms after
    // CloseLink() sleeps about 70 ms.
    m_closeDeadline.setRemainingTime(kCloseWaitMs);
    m_closeWait.start(kCloseWaitMs);
}

void CSerialLink::ClosePort() {
    SetRts(false);
    m_port.close();
}

void CSerialLink::FinishCloseWait() {
    m_closeWait.stop();
    const qint64 left = m_closeDeadline.remainingTime();
    if (left > 0)
        QThread::msleep(left);
    Q_EMIT Closed();
}

void CSerialLink::SetRts(bool on) {
    // The wanted RTS state is kept even while closed. A refusal by the port is cleared, so it does
    // not linger as the port's error.
    m_rts = on;
    if (IsOpen() && !m_port.setRequestToSend(on))
        m_port.clearError();
}

qint64 CSerialLink::WriteBytes(QByteArrayView bytes) {
    if (!IsOpen())
        return 0;
    // The count returned is the request's size, whatever the port accepted.
    m_port.write(bytes.data(), bytes.size());
    m_port.flush();
    return bytes.size();
}

QByteArray CSerialLink::ReadBytes(qint64 maximum) {
    if (!IsOpen() || maximum <= 0)
        return {};
    return m_port.read(maximum);
}

qint64 CSerialLink::BytesWaiting() const {
    return IsOpen() ? m_port.bytesAvailable() : 0;
}

void CSerialLink::OnError(QSerialPort::SerialPortError error) {
    // A vanished device keeps failing every read; close it once, outside the port's own signal.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    // Only the first read or resource error of an open is acted on. The rest that a vanished
    // device keeps producing are ignored.
    if (!IsOpen() || m_lost)
        return;
    m_lost = true;
    QMetaObject::invokeMethod(
        this,
        [this, opening = m_opening] {
            // The handler runs later, so it checks that this same open is still the current one.
            if (!IsOpen() || opening != m_opening)
                return;
            // The device is gone: nothing can see RTS drop, so there is no quiet time either.
            ClosePort();
            m_awayReason = Away::Removed;
            m_reopen.start();
            qCWarning(lcLink).noquote() << m_device << "went away; opening it again every" << kReopenMs << "ms";
            Q_EMIT DeviceLost();
        },
        Qt::QueuedConnection);
}

CSerialLink::Away CSerialLink::ReasonFor(QSerialPort::SerialPortError error, bool accessible) {
    if (error == QSerialPort::DeviceNotFoundError)
        return Away::Removed;
    return accessible ? Away::Busy : Away::NoPermission;
}

// OpenPort sets m_device from its argument, so the path is copied first.
void CSerialLink::TryReopen() {
    const QString device = m_device;
    const OpenResult opened = OpenPort(device, m_baudRate);
    if (opened) {
        qCInfo(lcLink).noquote() << device << "is back and open again";
        Q_EMIT DeviceBack();
        return;
    }
    // A vanished node behind a link reads as not found whatever the port says.
    const bool exists = QFileInfo::exists(device);
    // A device that exists but cannot be read and written counts as NoPermission, and one that can
    // counts as Busy.
    const bool accessible = ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
    const Away reason = ReasonFor(exists ? m_port.error() : QSerialPort::DeviceNotFoundError, accessible);
    m_port.clearError();
    // The loss sets Removed, so a device that is still missing neither logs nor signals. Only a
    // change of reason does.
    if (reason == m_awayReason)
        return;
    m_awayReason = reason;
    qCWarning(lcLink).noquote() << "cannot open" << device << "again:" << opened.error;
    Q_EMIT StillAway(reason);
}
