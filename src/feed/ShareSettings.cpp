// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/ShareSettings.h"

#include "base/AtomicFile.h"
#include "base/SecretFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

namespace {

QString Escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString Unescape(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        out += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
    }
    return out;
}

} // namespace

QByteArray ShareSettings::Encode() const {
    QString text = QStringLiteral("[share]\n");
    auto line = [&](const char* key, const QString& value) {
        text += QLatin1String(key) + QLatin1Char('=') + Escape(value) + QLatin1Char('\n');
    };
    line("enabled", enabled ? QStringLiteral("true") : QStringLiteral("false"));
    line("url", url);
    line("feed", feed);
    line("cafile", caFile);
    line("user", user);
    line("password", password);
    if (remote)
        line("remote", QStringLiteral("true"));
    if (!clientId.isEmpty())
        line("clientid", clientId);
    return text.toUtf8();
}

ShareSettings ShareSettings::Decode(QByteArrayView bytes) {
    ShareSettings s;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QStringView key = line.first(eq).trimmed();
        const QString value = Unescape(line.sliced(eq + 1));
        if (key == QLatin1String("enabled"))
            s.enabled = value.trimmed() == QLatin1String("true");
        else if (key == QLatin1String("url"))
            s.url = value;
        else if (key == QLatin1String("feed"))
            s.feed = value;
        else if (key == QLatin1String("cafile"))
            s.caFile = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
        else if (key == QLatin1String("remote"))
            s.remote = value.trimmed() == QLatin1String("true");
        else if (key == QLatin1String("clientid"))
            s.clientId = value.trimmed();
    }
    return s;
}

ShareSettings::LoadResult ShareSettings::Load(const QString& path) {
    LoadResult result;
    const AtomicFile::ReadResult read = AtomicFile::ReadAll(path, AtomicFile::MissingFile::ReadEmpty);
    if (!read.ok())
        result.error = read.error;
    else
        result.settings = Decode(*read.bytes);
    return result;
}

bool ShareSettings::Save(const QString& path, QString* error) const {
    return AtomicFile::WriteOwnerOnly(path, Encode(), error);
}

QString ShareSettings::ClientId(const QString& dataDirectory, char role) const {
    if (!clientId.isEmpty())
        return QStringLiteral("%1-%2").arg(clientId).arg(QLatin1Char(role));
    const QString dir = QFileInfo(dataDirectory).absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("pelorin-%1-%2").arg(QString::fromLatin1(hash)).arg(QLatin1Char(role));
}

QString ShareSettings::NewClientId() {
    return QStringLiteral("pelorin-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
}

ShareSettings::Endpoint ShareSettings::Check(bool receiving) const {
    Endpoint endpoint;
    BrokerUrl::Parsed parsed = BrokerUrl::Parse(url);
    endpoint.feed = receiving && feed.isEmpty() ? QStringLiteral("+") : EffectiveFeed();
    if (!parsed.url)
        endpoint.error = parsed.error;
    else if (endpoint.feed != QLatin1String("+") && !FeedName::IsValid(endpoint.feed))
        endpoint.error = QStringLiteral("共享名称只能由字母、数字、“-”和“_”组成：%1").arg(endpoint.feed);
    else
        endpoint.broker = std::move(parsed.url);
    if (endpoint.broker && !user.isEmpty()) {
        endpoint.broker->user = user;
        endpoint.broker->password = password;
    }
    return endpoint;
}

QString ShareSettings::EffectiveFeed() const {
    return feed.isEmpty() ? FeedName::Default() : feed;
}

namespace FeedName {

bool IsValid(const QString& name) {
    return !name.isEmpty() && Clean(name) == name;
}

QString Clean(const QString& name) {
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            out += c;
    }
    return out;
}

QString Default() {
    const QString cleaned = Clean(QSysInfo::machineHostName());
    return cleaned.isEmpty() ? QStringLiteral("pelorin") : cleaned;
}

} // namespace FeedName
