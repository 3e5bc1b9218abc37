// SPDX-License-Identifier: GPL-3.0-or-later
// Texts the user types, by the last byte: a time for --from and --to, the retention days, a
// broker address, and the command lines of pelorin, pelorin-search and pelorin-sim (arguments split
// at NUL). The rest of the input is the text, read as UTF-8.
#include "FuzzSupport.h"
#include "SearchCommand.h"
#include "SimOptions.h"
#include "app/CommandLine.h"
#include "feed/ShareSettings.h"
#include "mqtt/BrokerUrl.h"
#include "search/TimeRange.h"
#include "settings/RetentionDays.h"

#include <QRegularExpression>
#include <QUrl>
#include <cstdlib>

namespace {
void CheckTime(const QString& text) {
    const std::optional<qint64> from = TimeRange::Parse(text, TimeRange::End::From);
    const std::optional<qint64> to = TimeRange::Parse(text, TimeRange::End::To);
    FUZZ_CHECK(from.has_value() == to.has_value());
    // Taken exactly when it is a real day, or a real minute of one, in the two forms.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})(?: ([0-9]{2}):([0-9]{2}))?\\z"));
    const QRegularExpressionMatch m = form.match(text);
    const bool minute = m.hasMatch() && m.hasCaptured(4);
    const QDate date =
        m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    const bool real = date.isValid() && (!minute || (m.captured(4).toInt() < 24 && m.captured(5).toInt() < 60));
    FUZZ_CHECK(from.has_value() == real);
    if (!real)
        return;
    const int hour = minute ? m.captured(4).toInt() : 0;
    const int minuteOfHour = minute ? m.captured(5).toInt() : 0;
    FUZZ_CHECK(*from == TimeRange::Stamp(date, hour, minuteOfHour, 0));
    FUZZ_CHECK(*to == (minute ? TimeRange::Stamp(date, hour, minuteOfHour, 59) : TimeRange::Stamp(date, 23, 59, 59)));
}

void CheckRetention(const QString& text) {
    const int days = RetentionDays::Parse(text);
    // As the C library reads it, where the text is plain ASCII.
    const QByteArray ascii = text.toLatin1();
    if (text == QString::fromLatin1(ascii) && !ascii.contains('\0') &&
        std::all_of(ascii.begin(), ascii.end(), [](char c) { return uchar(c) < 0x80; })) {
        const long long plain = std::strtoll(ascii.constData(), nullptr, 10);
        FUZZ_CHECK(days ==
                   int(std::clamp<long long>(plain, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }
    const QString kept = RetentionDays::Clamp(text);
    const int keptDays = RetentionDays::Parse(kept);
    FUZZ_CHECK(keptDays >= RetentionDays::kMinimum && keptDays <= RetentionDays::kMaximum);
    FUZZ_CHECK(kept == text || keptDays == (days < RetentionDays::kMinimum ? 0 : 30));
    FUZZ_CHECK(RetentionDays::Clamp(kept) == kept);
}

void CheckBroker(const QString& text) {
    const BrokerUrl::Parsed parsed = BrokerUrl::Parse(text);
    FUZZ_CHECK(parsed.url.has_value() == parsed.error.isEmpty());
    if (!parsed.url)
        return;
    const BrokerUrl& url = *parsed.url;
    FUZZ_CHECK(!url.host.isEmpty() && url.port >= 1 && url.port <= 65535);
    FUZZ_CHECK(url.password.isEmpty() || !url.user.isEmpty());
    // The address shown reads back as the same broker, without the credentials.
    const BrokerUrl::Parsed shown = BrokerUrl::Parse(url.Address());
    FUZZ_CHECK(shown.url && shown.url->tls == url.tls && shown.url->host == url.host && shown.url->port == url.port);
    FUZZ_CHECK(shown.url->user.isEmpty() && shown.url->password.isEmpty());
    FUZZ_CHECK(!url.Address().contains(QLatin1Char('@')));
}

void CheckPelorin(QStringList arguments) {
    arguments.prepend(QStringLiteral("pelorin"));
    CommandLine line;
    if (!line.Parse(arguments))
        return;
    const LaunchOptions options = line.Options();
    FUZZ_CHECK(options.shareUrl.isEmpty() || BrokerUrl::Parse(options.shareUrl).url.has_value());
    FUZZ_CHECK(options.feed.isEmpty() || FeedName::IsValid(options.feed));
}

void CheckSearch(QStringList arguments) {
    arguments.prepend(QStringLiteral("pelorin-search"));
    // The window takes --data-dir alone; every other word goes to the command-line query.
    const std::optional<QString> dir = SearchCommand::WindowDataDir(arguments);
    for (qsizetype i = 1; dir && i < arguments.size(); ++i)
        FUZZ_CHECK(arguments[i].startsWith(QLatin1String("--data-dir")) ||
                   arguments[i - 1] == QLatin1String("--data-dir"));
    SearchCommand command;
    if (command.Parse(arguments))
        FUZZ_CHECK(!dir.has_value());
}
void CheckSimulator(QStringList arguments) {
    arguments.prepend(QStringLiteral("pelorin-sim"));
    QCommandLineParser parser;
    SimOptions::Add(parser);
    if (!parser.parse(arguments))
        return;
    QString error;
    const std::optional<Simulator::Options> options = SimOptions::Read(parser, &error);
    FUZZ_CHECK(options.has_value() == error.isEmpty());
    if (!options)
        return;
    FUZZ_CHECK(options->ratePerMinute >= 0 && options->ratePerMinute <= 6'000'000);
    FUZZ_CHECK(options->chunk == -1 || options->chunk == 0 || (options->chunk >= 1 && options->chunk <= 65536));
    FUZZ_CHECK(options->count >= -1 && options->replay.isEmpty() && !options->log);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    const int which = picks.InRange(0, 5);
    const QByteArrayView bytes = picks.Rest();
    const QString text = QString::fromUtf8(bytes);
    switch (which) {
    case 0:
        CheckTime(text);
        break;
    case 1:
        CheckRetention(text);
        break;
    case 2:
        CheckBroker(text);
        break;
    default: {
        QStringList arguments;
        for (const QByteArray& argument : bytes.toByteArray().split('\0'))
            arguments.append(QString::fromUtf8(argument));
        if (which == 3)
            CheckPelorin(arguments);
        else if (which == 4)
            CheckSearch(arguments);
        else
            CheckSimulator(arguments);
    }
    }
    return 0;
}
