// SPDX-License-Identifier: GPL-3.0-or-later
#include "Endpoint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kPowerCheckMs = 20;
}

PtyEndpoint::PtyEndpoint() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Raw mode from the start, so bytes written before the program sets up the port are not
    // translated or echoed back. Opening and closing the other side once also makes the master
    // report a hang-up until the program opens it, which is how power is seen.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::close(slave);
    m_path = QString::fromLocal8Bit(name);

    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PtyEndpoint::ReadInput);
    connect(&m_powerCheck, &QTimer::timeout, this, &PtyEndpoint::CheckPower);
    m_powerCheck.start(kPowerCheckMs);
}

PtyEndpoint::~PtyEndpoint() {
    m_readNotifier.reset();
    if (m_master >= 0)
        ::close(m_master);
}

void PtyEndpoint::CheckPower() {
    // While nobody holds the other side open the master reports a hang-up; reading would fail
    // at once, so the read notifier is only on while powered.
    pollfd request{m_master, POLLIN, 0};
    if (::poll(&request, 1, 0) < 0)
        return;
    SetPowered(!(request.revents & POLLHUP));
}

void PtyEndpoint::SetPowered(bool on) {
    if (on == m_powered)
        return;
    m_powered = on;
    m_readNotifier->setEnabled(on);
    Q_EMIT PowerChanged(on);
}

void PtyEndpoint::ReadInput() {
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0)
        Q_EMIT Received(QByteArray(buffer, n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        SetPowered(false);
}

qint64 PtyEndpoint::Write(QByteArrayView bytes) {
    if (!m_powered || bytes.isEmpty())
        return 0;
    const ssize_t n = ::write(m_master, bytes.data(), size_t(bytes.size()));
    return n > 0 ? n : 0;
}

SerialEndpoint::SerialEndpoint(const QString& device) {
    m_port.setPortName(device);
    connect(&m_port, &QSerialPort::readyRead, this, [this] { Q_EMIT Received(m_port.readAll()); });
}

bool SerialEndpoint::Open(qint32 baudRate) {
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    m_port.setBaudRate(baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    QTimer::singleShot(0, this, [this] { Q_EMIT PowerChanged(true); });
    return true;
}

qint64 SerialEndpoint::Write(QByteArrayView bytes) {
    if (!m_port.isOpen() || m_port.bytesToWrite() > 4096)
        return 0;
    return qMax<qint64>(0, m_port.write(bytes.data(), bytes.size()));
}
