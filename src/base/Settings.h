// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Mailboxes.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>

// One mailbox's saved settings. An empty name means the mailbox is unused.
struct MailboxSettings {
    QByteArray name; // GBK
    bool shown = false;
    quint32 colour = 0; // 0x00BBGGRR
};

// Every setting of the main view, as config.ini holds it. Texts are GBK bytes.
struct Settings {
    QByteArray title;
    std::array<MailboxSettings, kMailboxCount> mailboxes;
    quint32 attentionColour = 0x000000FF;  // red
    quint32 backgroundColour = 0x00FFFFFF; // white
    bool storageModel = false;
    QByteArray portName = "COM1";
    QByteArray baudRate = "9600";             // follows the storage model, never stored
    quint32 fontHeight = 180;                 // twips
    QByteArray faceName = "\xcb\xce\xcc\xe5"; // the 32-byte face-name field (宋体), NUL-terminated
    int retentionDays = 30;
    bool beepOption = true;

    MailboxSettings& Mailbox(int k) { return mailboxes[size_t(k - 1)]; }
    const MailboxSettings& Mailbox(int k) const { return mailboxes[size_t(k - 1)]; }
    static QByteArray BaudRateFor(bool storage) { return storage ? "4800" : "9600"; }
};
