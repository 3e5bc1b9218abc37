// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How this desk shares its feed: share.ini in the data directory. The file may hold the broker's
// password, so it is written owner-only (and atomically); it is never part of config.ini.
//
// The file is UTF-8 text: a line "[share]", then one "key=value" line per setting (enabled, url,
// feed, cafile, user, password). In a value a backslash, CR and LF are written \\, \r and \n.
// Unknown keys and lines are passed over, so an older program reads a newer file.
struct ShareSettings {
    bool enabled = false;
    QString url; // the broker; user and password are kept apart from it
    QString feed;
    QString caFile;
    QString user;
    QString password;

    bool operator==(const ShareSettings&) const = default;

    static QString FileName() { return QStringLiteral("share.ini"); }

    struct LoadResult;
    // A missing file gives the defaults (not sharing).
    [[nodiscard]] static LoadResult Load(const QString& path);
    [[nodiscard]] bool Save(const QString& path, QString* error = nullptr) const;

    QByteArray Encode() const;
    static ShareSettings Decode(QByteArrayView bytes);

    // The feed name used: the one set, else the host name cleaned to the characters a feed name
    // may hold.
    QString EffectiveFeed() const;

    // A client id that stays the same for a data directory and a role ('p' publishes, 'r'
    // receives), so the broker knows the desk again after a restart.
    static QString ClientId(const QString& dataDirectory, char role);
};

struct ShareSettings::LoadResult {
    ShareSettings settings;
    QString error; // set when the file is there but cannot be read
};

namespace FeedName {
// Letters, digits, '-' and '_', at least one; it is one level of the topic names.
bool IsValid(const QString& name);
// The host name with every other character left out; "pelorin" when nothing remains.
QString Default();
QString Clean(const QString& name);
} // namespace FeedName
