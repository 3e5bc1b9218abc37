// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mqtt/BrokerUrl.h"

#include <QString>
#include <optional>

// How this desk shares its feed: share.ini in the data directory. The file may hold the broker's
// password, so it is written owner-only (and atomically); it is never part of config.ini.
//
// The file is UTF-8 text: a line "[share]", then one "key=value" line per setting (enabled, url,
// feed, cafile, user, password; then remote and clientid, only when set). In a value a
// backslash, CR and LF are written \\, \r and \n. Unknown keys and lines are passed over, so an
// older program reads a newer file.
struct ShareSettings {
    bool enabled = false; // this desk shares what its receiver sends
    QString url;          // the broker; user and password are kept apart from it
    QString feed;         // sharing: the feed's name; receiving: the feed taken (empty: every one)
    QString caFile;
    QString user;
    QString password;
    bool remote = false; // this desk has no receiver: it takes the feed from the broker
    QString clientId;    // made once per data directory, so the broker knows the desk again

    bool operator==(const ShareSettings&) const = default;

    static QString FileName() { return QStringLiteral("share.ini"); }

    struct LoadResult;
    // A missing file gives the defaults (not sharing).
    [[nodiscard]] static LoadResult Load(const QString& path);
    [[nodiscard]] bool Save(const QString& path, QString* error = nullptr) const;

    QByteArray Encode() const;
    static ShareSettings Decode(QByteArrayView bytes);

    // The broker (with the user and password set apart from its address) and the feed a desk
    // would use, or why they cannot work. Receiving, no feed name means every feed ('+');
    // sharing, the host's name.
    struct Endpoint {
        std::optional<BrokerUrl> broker;
        QString feed;
        QString error;
    };
    Endpoint Check(bool receiving) const;

    // The feed name used: the one set, else the host name cleaned to the characters a feed name
    // may hold.
    QString EffectiveFeed() const;

    // The client id of a role ('p' publishes, 'r' receives): clientId with the role, else one
    // made from the data directory's path.
    QString ClientId(const QString& dataDirectory, char role) const;
    // A new client id, unlike any other desk's.
    static QString NewClientId();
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
