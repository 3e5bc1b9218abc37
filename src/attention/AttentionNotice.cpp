// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/AttentionNotice.h"

#include "base/AtomicFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Logging.h"

namespace {
constexpr QByteArrayView kKey = "notices=";
}

AttentionNotice::AttentionNotice(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {
    const AtomicFile::ReadResult read = AtomicFile::ReadAll(m_path, AtomicFile::MissingFile::ReadEmpty);
    if (read.ok())
        m_enabled = Parse(*read.bytes);
    else
        qCWarning(lcSettings) << "cannot read" << m_path << read.error;
}

QString AttentionNotice::FileName() {
    return DataFile::kNotice;
}

QByteArray AttentionNotice::Serialize(bool enabled) {
    return kKey.toByteArray() + (enabled ? "1" : "0") + "\n";
}

bool AttentionNotice::Parse(QByteArrayView bytes) {
    // Only an explicit "off" switches notices off; anything unreadable leaves them on.
    for (QByteArrayView line : QByteArray::fromRawData(bytes.data(), bytes.size()).split('\n')) {
        line = line.trimmed();
        if (line.startsWith(kKey))
            return line.sliced(kKey.size()) != "0";
    }
    return true;
}

bool AttentionNotice::SetEnabled(bool enabled) {
    if (enabled != m_enabled) {
        m_enabled = enabled;
        Q_EMIT Changed();
    }
    QString error;
    if (AtomicFile::Write(m_path, Serialize(enabled), &error))
        return true;
    qCWarning(lcSettings) << "cannot write" << m_path << error;
    return false;
}

void AttentionNotice::OnAttentionMessage(QByteArrayView label, QByteArrayView text) {
    ++m_unseen;
    if (m_enabled) {
        const QString mailbox = Gbk::ToUnicode(label).trimmed();
        Q_EMIT NoticeRaised(mailbox.isEmpty() ? QStringLiteral("我的信息")
                                              : QStringLiteral("我的信息（%1）").arg(mailbox),
                            Gbk::ToUnicode(text));
    }
    Q_EMIT Changed();
}

void AttentionNotice::MarkSeen() {
    if (m_unseen == 0)
        return;
    m_unseen = 0;
    Q_EMIT Changed();
}

QString AttentionNotice::ToolTip() const {
    QString tip = QStringLiteral("Pelorin");
    if (m_unseen > 0)
        tip += QStringLiteral("\n未看的我的信息：%1 条").arg(m_unseen);
    if (!m_enabled)
        tip += QStringLiteral("\n桌面提示已关闭");
    return tip;
}
