// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The port names COM1 to COM8 stay the names the user sees and the settings keep. On Windows
// they are the serial ports themselves; elsewhere each is bound to a device: a binding the user
// chose, or else the ports found on the machine in a stable order, USB adapters first. A binding
// for this run only (--device) overrides both.
class PortMap {
public:
    static constexpr int kPortCount = 8;

    explicit PortMap(const QString& settingsPath);

    // "COM1" -> 1 ... "COM8" -> 8; 0 for any other name.
    static int PortNumber(QStringView portName);

    // The device to open for the port, or an empty text when there is none.
    QString DeviceFor(int port) const;

    // Binds the port to the device and keeps the binding; an empty device removes it. A binding
    // for this run only is replaced.
    void Bind(int port, const QString& device);
    // Binds the port to the device until the program ends.
    void BindForRun(int port, const QString& device);

    // The serial ports of this machine: USB adapters first, then built-in ports.
    static QStringList FoundDevices();

private:
    QString m_settingsPath;
    QMap<int, QString> m_runBindings;
};
