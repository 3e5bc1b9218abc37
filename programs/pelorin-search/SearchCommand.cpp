// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchCommand.h"

#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Mailboxes.h"
#include "detailsearch/DetailCsv.h"
#include "store/StoreJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <cstdio>
#include <tuple>
#if defined(Q_OS_UNIX)
#include <clocale>
#include <langinfo.h>
#endif

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

constexpr qsizetype kMaxDayCharacters = 2; // as the query bar's day box holds

} // namespace

SearchCommand::SearchCommand()
    : m_dataDir(QStringLiteral("data-dir"),
                QStringLiteral("Read the store in <dir> (default: PELORIN_DATA_DIR, else the per-user application data "
                               "folder)."),
                QStringLiteral("dir")),
      m_print(QStringLiteral("print"),
              QStringLiteral("Write the result text: the count line and every message found.")),
      m_count(QStringLiteral("count"), QStringLiteral("Write only the number of messages found.")),
      m_csv(QStringLiteral("csv"),
            QStringLiteral("Write the messages found as CSV (UTF-8 with BOM): number, mailbox, label, text, time, "
                           "attention.")),
      m_from(QStringLiteral("from"),
             QStringLiteral("Only messages stored at or after <time> (YYYY-MM-DD or \"YYYY-MM-DD hh:mm\")."),
             QStringLiteral("time")),
      m_to(QStringLiteral("to"),
           QStringLiteral("Only messages stored up to <time>, that day or minute included (YYYY-MM-DD or "
                          "\"YYYY-MM-DD hh:mm\")."),
           QStringLiteral("time")),
      m_masked(QStringLiteral("masked"), QStringLiteral("With --print: telephone numbers masked.")),
      m_mailbox(QStringLiteral("mailbox"), QStringLiteral("Only mailbox <n> (all, or 1 to 7; default all)."),
                QStringLiteral("n"), QStringLiteral("all")),
      m_text(QStringLiteral("text"),
             QStringLiteral("Only messages containing <text> (from the label's ninth byte on)."),
             QStringLiteral("text")),
      m_day(QStringLiteral("day"), QStringLiteral("Only messages of day <DD> of the month (two digits)."),
            QStringLiteral("DD")),
      m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays help on commandline options.")) {
    m_parser.setApplicationDescription(
        QStringLiteral("Searches the messages Pelorin has stored. Without --print, --count or --csv (only --data-dir "
                       "given, or nothing) it opens the detail-search window."));
    m_parser.addOptions({m_help, m_dataDir, m_print, m_count, m_csv, m_masked, m_mailbox, m_text, m_day, m_from, m_to});
}

void SearchCommand::NameProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("pelorin-search"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELORIN_VERSION));
}

QStringList SearchCommand::Arguments(int argc, char** argv) {
    QStringList arguments;
#if defined(Q_OS_UNIX)
    // Qt reads the arguments as UTF-8, which most locales are; a locale of another encoding
    // (zh_CN.GBK) hands them over in its own.
    std::setlocale(LC_CTYPE, "");
    const QByteArray codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset.compare("UTF-8", Qt::CaseInsensitive) == 0 || codeset == "ANSI_X3.4-1968";
    QStringDecoder decoder(codeset.constData());
    if (!utf8 && decoder.isValid()) {
        for (int i = 0; i < argc; ++i)
            arguments.append(decoder.decode(QByteArrayView(argv[i])));
        return arguments;
    }
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
#else
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    return QCoreApplication::arguments(); // from the wide command line
#endif
}

std::optional<QString> SearchCommand::WindowDataDir(const QStringList& arguments) {
    // The window takes only --data-dir.
    QString dir;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--data-dir") && i + 1 < arguments.size())
            dir = arguments[++i];
        else if (a.startsWith(QLatin1String("--data-dir=")))
            dir = a.mid(qsizetype(sizeof("--data-dir=") - 1));
        else
            return std::nullopt;
    }
    return dir;
}

bool SearchCommand::Fail(const QString& error) {
    m_parsed = false;
    m_error = error;
    return false;
}

bool SearchCommand::Parse(const QStringList& arguments) {
    m_parsed = m_parser.parse(arguments);
    if (!m_parsed)
        return Fail(m_parser.errorText());
    if (m_parser.isSet(m_help))
        return false;
    if (!m_parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().constFirst()));
    const bool print = m_parser.isSet(m_print);
    if (int(print) + int(m_parser.isSet(m_count)) + int(m_parser.isSet(m_csv)) != 1)
        return Fail(QStringLiteral("Give one of --print, --count and --csv."));
    if (m_parser.isSet(m_masked) && !print)
        return Fail(QStringLiteral("--masked goes with --print."));

    const QString mailbox = m_parser.value(m_mailbox);
    if (mailbox == QLatin1String("all")) {
        m_conditions.mailbox = 0;
    } else {
        bool ok = false;
        m_conditions.mailbox = mailbox.toInt(&ok);
        if (!ok || m_conditions.mailbox < 1 || m_conditions.mailbox > kMailboxCount)
            return Fail(QStringLiteral("--mailbox takes all or 1 to 7, not '%1'.").arg(mailbox));
    }

    // The store holds GBK; a text GBK cannot hold is in no stored message and is most likely a
    // mistake.
    const QString text = m_parser.value(m_text);
    const std::optional<QByteArray> characters = Gbk::FromUnicodeExactly(text);
    if (!characters)
        return Fail(QStringLiteral("--text '%1' cannot be written in GBK.").arg(text));
    m_conditions.characters = *characters;

    const QString day = m_parser.value(m_day);
    if (day.size() > kMaxDayCharacters)
        return Fail(QStringLiteral("--day takes at most two characters, not '%1'.").arg(day));
    m_conditions.day = Gbk::FromUnicode(day);

    for (const auto& [option, end, bound] : {std::tuple{&m_from, TimeRange::End::From, &m_range.from},
                                             std::tuple{&m_to, TimeRange::End::To, &m_range.to}}) {
        if (!m_parser.isSet(*option))
            continue;
        const auto stamp = TimeRange::Parse(m_parser.value(*option), end);
        if (!stamp)
            return Fail(QStringLiteral("--%1 takes YYYY-MM-DD or \"YYYY-MM-DD hh:mm\", not '%2'.")
                            .arg(option->names().constFirst(), m_parser.value(*option)));
        *bound = *stamp;
    }

    DataDirectory::SetOverride(m_parser.value(m_dataDir));
    return true;
}

int SearchCommand::Answer() const {
    if (m_parsed && m_parser.isSet(m_help)) {
        Print(stdout, m_parser.helpText());
        return 0;
    }
    Print(stderr, m_error + QStringLiteral("\n\n") + m_parser.helpText());
    return kUsageError;
}

int SearchCommand::Run() const {
    const QString path = DataDirectory::ExistingFilePath(DataFile::kMessages);
    // Searched once where it lies: mapped, not copied.
    const AtomicFile::ReadResult image = StoreJournal::ReadStoreImage(path, StoreJournal::Access::Mapped);
    if (!image.ok()) {
        Print(stderr, QStringLiteral("pelorin-search: cannot read %1: %2\n").arg(path, image.error));
        return kUnreadableStore;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return kUnreadableStore;
    if (m_parser.isSet(m_csv)) {
        DetailConditions conditions;
        if (m_conditions.mailbox != 0)
            conditions.mailboxes = DetailConditions::MailboxBit(m_conditions.mailbox);
        conditions.strings = {m_conditions.characters};
        conditions.day = m_conditions.day;
        conditions.range = m_range;
        conditions.attentionWords = DetailFiles::AttentionWords();
        const DetailSearch search = DetailSearch::Run(*image.bytes, conditions);
        DetailExport::WriteCsv(search, nullptr, DetailFiles::Labels(search),
                               [&](QByteArrayView piece) { out.write(piece.data(), piece.size()); });
    } else if (m_parser.isSet(m_count)) {
        out.write(QByteArray::number(qlonglong(MessageQuery::CountOnly(*image.bytes, m_conditions, m_range))) + '\n');
    } else {
        const auto kind = m_parser.isSet(m_masked) ? MessageQuery::Text::Masked : MessageQuery::Text::Plain;
        QStringDecoder gbk("GBK");
        const MessageQuery query = MessageQuery::Run(*image.bytes, m_conditions, m_range);
        query.WriteText(kind, [&](QByteArrayView piece) { out.write(QString(gbk.decode(piece)).toUtf8()); });
    }
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        Print(stderr, QStringLiteral("pelorin-search: cannot write the result: %1\n").arg(out.errorString()));
        return kUnreadableStore;
    }
    return 0;
}
