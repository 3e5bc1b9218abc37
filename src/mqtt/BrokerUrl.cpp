// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/BrokerUrl.h"

#include <QUrl>

BrokerUrl::Parsed BrokerUrl::Parse(const QString& text) {
    Parsed result;
    const QString trimmed = text.trimmed();
    auto fail = [&](const QString& why) {
        result.error = why;
        return result;
    };
    if (trimmed.isEmpty())
        return fail(QStringLiteral("未填写代理服务器地址"));
    BrokerUrl url;
    if (trimmed.startsWith(QLatin1String("mqtts://"), Qt::CaseInsensitive))
        url.tls = true;
    else if (!trimmed.startsWith(QLatin1String("mqtt://"), Qt::CaseInsensitive))
        return fail(QStringLiteral("代理服务器地址须以 mqtt:// 或 mqtts:// 开头：%1").arg(trimmed));

    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid())
        return fail(QStringLiteral("代理服务器地址无效：%1（%2）").arg(trimmed, parsed.errorString()));
    url.host = parsed.host();
    if (url.host.isEmpty())
        return fail(QStringLiteral("代理服务器地址缺少主机名：%1").arg(trimmed));
    if (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
        return fail(QStringLiteral("代理服务器地址不能带路径：%1").arg(trimmed));
    if (parsed.hasQuery() || parsed.hasFragment())
        return fail(QStringLiteral("代理服务器地址不能带“?”或“#”部分：%1").arg(trimmed));
    // QUrl takes an empty port ("host:") as none; say so rather than guess.
    const qsizetype hostStart = trimmed.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = hostStart;
    while (authorityEnd < trimmed.size() && !QStringLiteral("/?#").contains(trimmed[authorityEnd]))
        ++authorityEnd;
    if (trimmed[authorityEnd - 1] == QLatin1Char(':'))
        return fail(QStringLiteral("代理服务器地址的端口为空：%1").arg(trimmed));
    const int port = parsed.port(-1);
    if (port == 0)
        return fail(QStringLiteral("端口须在 1 到 65535 之间：%1").arg(trimmed));
    url.port = port > 0 ? port : (url.tls ? 8883 : 1883);
    url.user = parsed.userName(QUrl::FullyDecoded);
    url.password = parsed.password(QUrl::FullyDecoded);
    if (url.user.isEmpty() && !url.password.isEmpty())
        return fail(QStringLiteral("代理服务器地址有密码却没有用户名"));
    result.url = url;
    return result;
}

QString BrokerUrl::Address() const {
    QUrl url;
    url.setScheme(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    url.setHost(host);
    url.setPort(port);
    return url.toString();
}
