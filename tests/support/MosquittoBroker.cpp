// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MosquittoBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int MosquittoBroker::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

MosquittoBroker::MosquittoBroker() : m_port(FreePort()) {
    QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (config.open(QIODevice::WriteOnly)) {
        QByteArray text = "listener " + QByteArray::number(m_port) + " 127.0.0.1\n";
        // Saved at every change: a subscriber's session and the messages queued for it outlive a
        // SIGKILL however soon it comes.
        text += "allow_anonymous true\npersistence true\nautosave_on_changes true\nautosave_interval 1\n";
        text += "persistence_location " + m_dir.path().toUtf8() + "/\n";
        if (::geteuid() == 0)
            text += "user root\n"; // else it drops to a user that cannot write the folder
        config.write(text);
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("mosquitto.log")), QIODevice::Append);
}

bool MosquittoBroker::Publish(const QString& topic, const QByteArray& payload, bool retain) const {
    QProcess pub;
    // An empty payload (which clears a retained message) is -n; -s takes the payload from stdin.
    QStringList arguments = {"-h", "127.0.0.1", "-p",  QString::number(m_port),        "-q",
                             "1",  "-t",        topic, payload.isEmpty() ? "-n" : "-s"};
    if (retain)
        arguments << "-r";
    pub.start(QStringLiteral("mosquitto_pub"), arguments);
    if (!pub.waitForStarted())
        return false;
    pub.write(payload);
    pub.closeWriteChannel();
    return pub.waitForFinished(30000) && pub.exitStatus() == QProcess::NormalExit && pub.exitCode() == 0;
}

MosquittoBroker::~MosquittoBroker() {
    Kill();
}

bool MosquittoBroker::Start() {
    if (m_process.state() != QProcess::NotRunning)
        return true;
    m_process.start(QStringLiteral("mosquitto"),
                    {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (Accepts(m_port))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

QByteArray MosquittoBroker::Log() const {
    QFile log(m_dir.filePath(QStringLiteral("mosquitto.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void MosquittoBroker::Kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // SIGKILL
    m_process.waitForFinished(10000);
}

MosquittoSub::MosquittoSub(int port, const QString& topic, const QString& clientId, int qos) {
    QStringList args = {QStringLiteral("-h"),  QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        QString::number(port), QStringLiteral("-q"),        QString::number(qos),
                        QStringLiteral("-v"),  QStringLiteral("-t"),        topic,
                        QStringLiteral("-t"),  QStringLiteral("probe/#")};
    if (!clientId.isEmpty())
        args << QStringLiteral("-c") << QStringLiteral("-i") << clientId;
    m_process.start(QStringLiteral("mosquitto_sub"), args);
    m_process.waitForStarted(10000);
}

MosquittoSub::~MosquittoSub() {
    Stop();
}

void MosquittoSub::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void MosquittoSub::Read() {
    m_buffer += m_process.readAllStandardOutput();
    for (qsizetype nl = m_buffer.indexOf('\n'); nl >= 0; nl = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(nl);
        m_buffer.remove(0, nl + 1);
        (line.startsWith("probe/") ? m_probes : m_lines).append(line);
    }
}

QList<QByteArray> MosquittoSub::Lines() {
    Read();
    return m_lines;
}

bool MosquittoSub::WaitSubscribed(int port) {
    const QByteArray probe = "probe/x " + QByteArray::number(++m_probeCount);
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QProcess::execute(QStringLiteral("mosquitto_pub"),
                          {QStringLiteral("-p"), QString::number(port), QStringLiteral("-t"), QStringLiteral("probe/x"),
                           QStringLiteral("-m"), QString::number(m_probeCount)});
        m_process.waitForReadyRead(300);
        Read();
        if (m_probes.contains(probe))
            return true;
    }
    return false;
}
