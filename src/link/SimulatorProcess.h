// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

class QProcess;

// The receiver simulator as a child process: it plays the receiver on a new pseudo-terminal and
// names it on its first output line. Ends with this object.
class SimulatorProcess : public QObject {
    Q_OBJECT
public:
    static constexpr int kStartWaitMs = 10000;

    explicit SimulatorProcess(QObject* parent = nullptr);
    ~SimulatorProcess() override;

    // pelorin-sim beside this program.
    static QString DefaultProgram();

    // Starts the program and waits for the device it names; returns that device's path, or an
    // empty text when it could not start (logged).
    [[nodiscard]] QString Start(const QString& program, const QStringList& arguments = {});
    bool IsRunning() const;
    qint64 ProcessId() const;
    // Asks it to end, and ends it when it does not. True when it ended by itself with status 0.
    bool Stop();

private:
    QProcess* m_process = nullptr;
};
