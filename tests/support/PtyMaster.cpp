// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PtyMaster.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyMaster::PtyMaster() {
    m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd >= 0 && ::grantpt(m_fd) == 0 && ::unlockpt(m_fd) == 0)
        m_path = QString::fromLocal8Bit(::ptsname(m_fd));
}

PtyMaster::~PtyMaster() {
    Close();
}

void PtyMaster::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qsizetype PtyMaster::WriteSome(QByteArrayView bytes) {
    const ssize_t n = ::write(m_fd, bytes.data(), size_t(bytes.size()));
    return n > 0 ? n : 0;
}

bool PtyMaster::Write(QByteArrayView bytes, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!bytes.isEmpty() && !deadline.hasExpired()) {
        bytes = bytes.sliced(WriteSome(bytes));
        if (!bytes.isEmpty())
            QTest::qWait(5);
    }
    return bytes.isEmpty();
}

QByteArray PtyMaster::Read() {
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

bool PtyMaster::OtherSideClosed() const {
    pollfd request{m_fd, POLLIN, 0};
    return ::poll(&request, 1, 0) == 1 && (request.revents & POLLHUP);
}

bool ProcessHoldsOpen(qint64 pid, const QString& devicePath) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == devicePath)
            return true;
    }
    return false;
}
