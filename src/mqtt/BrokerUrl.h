// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// Where a broker is: mqtt[s]://[user[:password]@]host[:port]. The port defaults to 1883, or 8883
// with TLS (mqtts). User and password are percent-decoded; an IPv6 host is written in brackets.
struct BrokerUrl {
    bool tls = false;
    QString host;
    int port = 0;
    QString user;
    QString password;

    struct Parsed;
    [[nodiscard]] static Parsed Parse(const QString& text);

    // The address without user and password, as it may be shown and logged.
    QString Address() const;
    bool operator==(const BrokerUrl&) const = default;
};

struct BrokerUrl::Parsed {
    std::optional<BrokerUrl> url;
    QString error; // why the text is no broker address, for the user
};
