// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "feed/ShareSettings.h"
#include "mqtt/BrokerUrl.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
} // namespace

CommandLine::CommandLine()
    : m_dataDir(QStringLiteral("data-dir"),
                QStringLiteral("Keep the data files in <dir> (default: PELORIN_DATA_DIR, else the per-user "
                               "application data folder)."),
                QStringLiteral("dir")),
      m_device(QStringLiteral("device"),
               QStringLiteral("Bind the current port to the serial device <path> for this run."),
               QStringLiteral("path")),
      m_demo(QStringLiteral("demo"), QStringLiteral("Start the receiver simulator and connect to it.")),
      m_noSplash(QStringLiteral("no-splash"), QStringLiteral("Do not show the start-up picture.")),
      m_share(QStringLiteral("share"),
              QStringLiteral("Share the received messages on the MQTT broker <url> "
                             "(mqtt[s]://[user[:password]@]host[:port]) for this run."),
              QStringLiteral("url")),
      m_remote(QStringLiteral("remote"),
               QStringLiteral("Be a remote desk for this run: open no serial port and show, alert and keep the "
                              "feed shared on the MQTT broker <url> (every feed, or the one --feed names)."),
               QStringLiteral("url")),
      m_feed(QStringLiteral("feed"),
             QStringLiteral("The name of the shared feed (letters, digits, - and _; default when sharing: the "
                            "host name)."),
             QStringLiteral("name")),
      m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays help on commandline options.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Displays version information.")) {
    m_parser.setApplicationDescription(QStringLiteral("Pelorin shows the messages of a radio information receiver."));
    m_parser.addOptions({m_help, m_version, m_dataDir, m_device, m_demo, m_noSplash, m_share, m_remote, m_feed});
}

bool CommandLine::Parse(const QStringList& arguments) {
    m_parsed = m_parser.parse(arguments);
    m_error = m_parser.errorText();
    // The program takes options only; a stray word is more likely a mistake than something to
    // pass over in silence.
    if (m_parsed && !m_parser.positionalArguments().isEmpty()) {
        m_parsed = false;
        m_error = QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().constFirst());
    }
    if (m_parsed && m_parser.isSet(m_share) && m_parser.isSet(m_remote)) {
        m_parsed = false;
        m_error = QStringLiteral("--share and --remote: a desk either shares its receiver or takes a shared feed.");
    }
    for (const QCommandLineOption* option : {&m_share, &m_remote}) {
        if (!m_parsed || !m_parser.isSet(*option))
            continue;
        const BrokerUrl::Parsed url = BrokerUrl::Parse(m_parser.value(*option));
        if (!url.url) {
            m_parsed = false;
            m_error = QStringLiteral("--%1: %2").arg(option->names().constFirst(), url.error);
        }
    }
    if (m_parsed && m_parser.isSet(m_feed) && !FeedName::IsValid(m_parser.value(m_feed))) {
        m_parsed = false;
        m_error =
            QStringLiteral("--feed: a feed name is letters, digits, '-' and '_': '%1'.").arg(m_parser.value(m_feed));
    }
    return m_parsed && !m_parser.isSet(m_help) && !m_parser.isSet(m_version);
}

LaunchOptions CommandLine::Options() const {
    LaunchOptions options;
    options.dataDir = m_parser.value(m_dataDir);
    options.device = m_parser.value(m_device);
    options.demo = m_parser.isSet(m_demo);
    options.noSplash = m_parser.isSet(m_noSplash);
    options.shareUrl = m_parser.value(m_share);
    options.remoteUrl = m_parser.value(m_remote);
    options.feed = m_parser.value(m_feed);
    return options;
}

int CommandLine::Answer() const {
    if (!m_parsed) {
        Print(stderr, m_error + QStringLiteral("\n\n") + m_parser.helpText());
        return kUsageError;
    }
    if (m_parser.isSet(m_help)) {
        Print(stdout, m_parser.helpText());
        return 0;
    }
    Print(stdout, QStringLiteral("pelorin %1\n").arg(QStringLiteral(PELORIN_VERSION)));
    return 0;
}

QStringList CommandLine::Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

bool CommandLine::DisplayMissing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only the X11 and Wayland window systems need a display; offscreen and the like do not.
    const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
            return false;
    }
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

QString CommandLine::NoDisplayMessage(const QString& program) {
    return program + QStringLiteral(": cannot reach a display to show the window on: check DISPLAY or "
                                    "WAYLAND_DISPLAY (or set QT_QPA_PLATFORM=offscreen to run without one)");
}

void CommandLine::PrintError(const QString& line) {
    Print(stderr, line + QLatin1Char('\n'));
}

namespace {
QtMessageHandler g_toolkitHandler = nullptr;
QString g_connectingProgram;

void OnMessageWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        g_toolkitHandler(type, context, message);
        return;
    }
    CommandLine::PrintError(CommandLine::NoDisplayMessage(g_connectingProgram));
    std::_Exit(CommandLine::kNoDisplay);
}
} // namespace

CommandLine::ConnectGuard::ConnectGuard(const QString& program) {
    g_connectingProgram = program;
    g_toolkitHandler = qInstallMessageHandler(OnMessageWhileConnecting);
}

CommandLine::ConnectGuard::~ConnectGuard() {
    qInstallMessageHandler(g_toolkitHandler);
}
