// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SimulatorProcess.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

namespace {
// First the simulator gets this long to end after terminate(), then this long after kill().
constexpr int kTerminateWaitMs = 3000;
constexpr int kKillWaitMs = 1000;
} // namespace

SimulatorProcess::SimulatorProcess(QObject* parent) : QObject(parent) {}

SimulatorProcess::~SimulatorProcess() {
    Stop();
}

QString SimulatorProcess::DefaultProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pelorin-sim"));
}

QString SimulatorProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    m_process = new QProcess(this);
    // The child's error output goes straight to this program's, so only its standard output is
    // read for the device line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(program, arguments);
    const QDeadlineTimer deadline(kStartWaitMs);
    // This waits until a whole line is there, the deadline passes, or reading fails, for example
    // when the program cannot start or exits. qMax keeps an expired deadline at 0.
    while (m_process->waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime()))) && !m_process->canReadLine()) {
    }
    if (!m_process->canReadLine()) {
        qCWarning(lcLink, "cannot start the receiver simulator %s: %s", qUtf8Printable(program),
                  qUtf8Printable(m_process->errorString()));
        Stop();
        return {};
    }
    return QString::fromLocal8Bit(m_process->readLine().trimmed());
}

bool SimulatorProcess::IsRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 SimulatorProcess::ProcessId() const {
    return m_process ? m_process->processId() : 0;
}

bool SimulatorProcess::Stop() {
    if (!m_process)
        return false;
    // Stop() is clean only when terminate() alone ended the process with a normal exit and code 0.
    // A kill, a crash, or no process gives false.
    m_process->terminate();
    const bool ended = m_process->waitForFinished(kTerminateWaitMs);
    if (!ended)
        m_process->kill();
    m_process->waitForFinished(kKillWaitMs);
    const bool clean = ended && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    delete m_process;
    m_process = nullptr;
    return clean;
}
