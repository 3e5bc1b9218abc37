// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A real mosquitto broker for one test: its own configuration and persistence folder, on a free
// loopback port. Kill() ends it with SIGKILL (nothing saved beyond its last autosave); Start()
// again brings it back on the same port.
class MosquittoBroker {
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts the broker and waits until it takes connections.
    bool Start();
    void Kill();
    int Port() const { return m_port; }
    // What the broker logged so far (for a failing test to show).
    QByteArray Log() const;
    QString Url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    // A loopback port nobody listens on (at the moment of asking).
    static int FreePort();
    // Publishes one message with mosquitto_pub at QoS 1 and waits until it is sent.
    bool Publish(const QString& topic, const QByteArray& payload, bool retain = false) const;

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    QProcess m_process;
};

// A mosquitto_sub process: with a client id, a persistent session (the broker keeps its
// messages while it is away) at QoS 1. Lines() are "topic payload".
class MosquittoSub {
public:
    MosquittoSub(int port, const QString& topic, const QString& clientId = {}, int qos = 1);
    ~MosquittoSub();
    // Waits until the broker passes messages to it (a probe published now came through), as
    // after the start or a restart of the broker.
    bool WaitSubscribed(int port);
    QList<QByteArray> Lines();
    void Stop();

private:
    void Read();

    QProcess m_process;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_probes;
    int m_probeCount = 0;
};
