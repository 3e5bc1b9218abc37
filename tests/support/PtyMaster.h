// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The master side of a pseudo-terminal: the program under test opens the other side as its
// serial port.
class PtyMaster {
public:
    PtyMaster();
    ~PtyMaster();
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    QString Path() const { return m_path; }
    void Close();

    // Writes what the line takes now; returns the count written.
    qsizetype WriteSome(QByteArrayView bytes);
    // Writes all bytes, waiting (and running the event loop) while the line is full.
    bool Write(QByteArrayView bytes, int timeoutMs = 20000);
    QByteArray Read();
    bool OtherSideClosed() const;

private:
    int m_fd = -1;
    QString m_path;
};

// Whether the process holds the given device open (read from /proc).
bool ProcessHoldsOpen(qint64 pid, const QString& devicePath);
