// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortMap.h"

#include <QCollator>
#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>

namespace {
QString Key(int port) {
    return QStringLiteral("ports/COM%1").arg(port);
}

bool IsUsb(const QSerialPortInfo& info) {
    const QString name = info.portName();
    return info.hasVendorIdentifier() || name.contains(QLatin1String("USB")) || name.contains(QLatin1String("ACM"));
}
} // namespace

PortMap::PortMap(const QString& settingsPath) : m_settingsPath(settingsPath) {}

int PortMap::PortNumber(QStringView portName) {
    if (portName.size() != 4 || !portName.startsWith(QLatin1String("COM")))
        return 0;
    const int digit = portName.at(3).digitValue();
    return digit >= 1 && digit <= kPortCount ? digit : 0;
}

QString PortMap::DeviceFor(int port) const {
    if (port < 1 || port > kPortCount)
        return {};
    if (m_runBindings.contains(port))
        return m_runBindings.value(port);
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    const QString bound = QSettings(m_settingsPath, QSettings::IniFormat).value(Key(port)).toString();
    if (!bound.isEmpty())
        return bound;
    const QStringList found = FoundDevices();
    return port <= found.size() ? found.at(port - 1) : QString();
#endif
}

void PortMap::Bind(int port, const QString& device) {
    // The user's choice replaces a binding made for this run only.
    m_runBindings.remove(port);
    QSettings settings(m_settingsPath, QSettings::IniFormat);
    if (device.isEmpty())
        settings.remove(Key(port));
    else
        settings.setValue(Key(port), device);
}

void PortMap::BindForRun(int port, const QString& device) {
    m_runBindings.insert(port, device);
}

QStringList PortMap::FoundDevices() {
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(ports.begin(), ports.end(), [&](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        if (IsUsb(a) != IsUsb(b))
            return IsUsb(a);
        return collator.compare(a.systemLocation(), b.systemLocation()) < 0;
    });
    QStringList devices;
    for (const QSerialPortInfo& info : ports)
        devices.append(info.systemLocation());
    return devices;
}
