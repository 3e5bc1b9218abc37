// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// The desktop notice of attention messages: what a notice says, how many attention messages
// the user has not looked at yet, and whether notices are wanted. The choice is kept in a small
// file of its own in the data folder. The tray icon only shows what this class says.
class AttentionNotice : public QObject {
    Q_OBJECT
public:
    // Reads the choice from the file (notices are on unless it says otherwise).
    explicit AttentionNotice(QString path, QObject* parent = nullptr);

    static QString FileName();

    bool Enabled() const { return m_enabled; }
    // Keeps the choice and writes the file; false (and the choice kept for this run) when the
    // file cannot be written.
    bool SetEnabled(bool enabled);

    // A matched message the user can see arrived (label and text as the panes show them, GBK):
    // it counts as unseen and is announced when notices are on.
    void OnAttentionMessage(QByteArrayView label, QByteArrayView text);
    // The user has looked at the attention messages.
    void MarkSeen();
    int Unseen() const { return m_unseen; }

    QString ToolTip() const;

    // The file's bytes for a choice, and the choice a file's bytes hold.
    static QByteArray Serialize(bool enabled);
    static bool Parse(QByteArrayView bytes);

Q_SIGNALS:
    void NoticeRaised(const QString& title, const QString& text);
    void Changed(); // the unseen count or the choice changed

private:
    QString m_path;
    bool m_enabled = true;
    int m_unseen = 0;
};
