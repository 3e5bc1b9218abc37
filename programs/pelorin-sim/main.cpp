// SPDX-License-Identifier: GPL-3.0-or-later
// pelorin-sim: plays the receiver on a pseudo-terminal or a serial device.
#include "Endpoint.h"
#include "Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const char c = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

void Print(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "pelorin-sim: %s\n", qPrintable(message));
    std::exit(2);
}

std::optional<uint> ParseNumber(const QString& text, uint maximum) {
    bool ok = false;
    const uint value = text.toUInt(&ok, 0); // 0x.. for hexadecimal
    return ok && value <= maximum ? std::optional<uint>(value) : std::nullopt;
}

Simulator::Options ParseOptions(const QCommandLineParser& parser) {
    Simulator::Options options;
    if (parser.isSet(QStringLiteral("replay"))) {
        QFile file(parser.value(QStringLiteral("replay")));
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        options.replay = file.readAll();
        options.ratePerMinute = 0;
    }
    if (parser.isSet(QStringLiteral("rate"))) {
        const auto rate = ParseNumber(parser.value(QStringLiteral("rate")), 6'000'000);
        if (!rate)
            Fail(QStringLiteral("--rate wants a number of messages per minute"));
        options.ratePerMinute = int(*rate);
    }
    if (parser.isSet(QStringLiteral("chunk"))) {
        const QString chunk = parser.value(QStringLiteral("chunk"));
        const auto size = ParseNumber(chunk, 65536);
        if (chunk == QLatin1String("random"))
            options.chunk = -1;
        else if (size && *size > 0)
            options.chunk = int(*size);
        else
            Fail(QStringLiteral("--chunk wants a byte count or \"random\""));
    }
    options.noise = parser.isSet(QStringLiteral("noise"));
    const QString model = parser.value(QStringLiteral("model"));
    if (model == QLatin1String("identified"))
        options.model = Simulator::Model::Identified;
    else if (model == QLatin1String("plain"))
        options.model = Simulator::Model::Plain;
    else if (model == QLatin1String("storage"))
        options.model = Simulator::Model::Storage;
    else
        Fail(QStringLiteral("--model is identified, plain or storage"));
    const auto status = ParseNumber(parser.value(QStringLiteral("status")), 255);
    if (!status)
        Fail(QStringLiteral("--status wants a byte value"));
    options.status = quint8(*status);
    const QByteArray body = QByteArray::fromHex(parser.value(QStringLiteral("body")).toLatin1());
    if (body.size() != 4)
        Fail(QStringLiteral("--body wants eight hexadecimal digits"));
    for (int i = 0; i < 4; ++i)
        options.body[size_t(i)] = quint8(body[i]);
    if (parser.isSet(QStringLiteral("count"))) {
        const auto count = ParseNumber(parser.value(QStringLiteral("count")), 0xFFFFFFFFu);
        if (!count)
            Fail(QStringLiteral("--count wants a number of messages"));
        options.count = *count;
    }
    const auto seed = ParseNumber(parser.value(QStringLiteral("seed")), 0xFFFFFFFFu);
    if (!seed)
        Fail(QStringLiteral("--seed wants a number"));
    options.seed = *seed;
    return options;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelorin-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the radio message receiver for Pelorin. Without --device it creates a pseudo-terminal and prints "
        "its path as the first line of its output. The receiver is powered while a program holds the port "
        "open; it then streams GBK freight messages to mailboxes 1-7, answers status requests and counts the "
        "storage model's \"$$\" polls. SIGUSR1 prints the poll count; SIGTERM or SIGINT end it."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("device"), QStringLiteral("Use this serial device instead of a new pseudo-terminal."),
         QStringLiteral("path")},
        {QStringLiteral("rate"),
         QStringLiteral("Messages per minute, 0 for none (default 12, or 0 with --replay). At power-on the "
                        "receiver first sends a banner and the naming message of every mailbox."),
         QStringLiteral("n")},
        {QStringLiteral("replay"), QStringLiteral("Send the raw bytes of this file once the receiver is powered."),
         QStringLiteral("file")},
        {QStringLiteral("chunk"),
         QStringLiteral("Cut what is written into writes of n bytes, or of random sizes from 1 to 600."),
         QStringLiteral("n|random")},
        {QStringLiteral("noise"), QStringLiteral("Put runs of junk bytes between records.")},
        {QStringLiteral("model"),
         QStringLiteral("identified: answers the identify request with its body number and the status request "
                        "carrying the right answer; plain: answers the plain status request; storage: as plain, "
                        "and the program polls it with \"$$\" (default identified)."),
         QStringLiteral("identified|plain|storage"), QStringLiteral("identified")},
        {QStringLiteral("status"),
         QStringLiteral("The status byte of the status reply, decimal or 0x.. (default 0x02: working)."),
         QStringLiteral("byte"), QStringLiteral("0x02")},
        {QStringLiteral("body"), QStringLiteral("The body number of an identified receiver (default 0a1b2c3d)."),
         QStringLiteral("hex"), QStringLiteral("0a1b2c3d")},
        {QStringLiteral("report-polls"),
         QStringLiteral("Also write the poll count to this file on SIGUSR1 and at exit."), QStringLiteral("file")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the generated messages and junk (default 1)."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("count"),
         QStringLiteral("Stop after n generated records (not counting the banner and names sent at power-on)."),
         QStringLiteral("n")},
        {QStringLiteral("log"), QStringLiteral("Also write every byte sent on the line to this file."),
         QStringLiteral("file")},
    });
    parser.process(app);
    Simulator::Options options = ParseOptions(parser);
    QFile log(parser.value(QStringLiteral("log")));
    if (parser.isSet(QStringLiteral("log"))) {
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            Fail(QStringLiteral("cannot write %1: %2").arg(log.fileName(), log.errorString()));
        options.log = &log;
    }

    std::unique_ptr<Endpoint> endpoint;
    if (parser.isSet(QStringLiteral("device"))) {
        auto serial = std::make_unique<SerialEndpoint>(parser.value(QStringLiteral("device")));
        if (!serial->Open(options.model == Simulator::Model::Storage ? 4800 : 9600))
            Fail(QStringLiteral("cannot open %1: %2").arg(serial->Path(), serial->Error()));
        endpoint = std::move(serial);
    } else {
        auto pty = std::make_unique<PtyEndpoint>();
        if (pty->Path().isEmpty())
            Fail(QStringLiteral("cannot create a pseudo-terminal: %1").arg(pty->Error()));
        endpoint = std::move(pty);
    }
    Simulator simulator(*endpoint, options);
    Print(endpoint->Path().toLocal8Bit());

    const QString pollFile = parser.value(QStringLiteral("report-polls"));
    const auto reportPolls = [&] {
        const QByteArray line = "polls " + QByteArray::number(simulator.Polls());
        if (!pollFile.isEmpty()) {
            QFile file(pollFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(line + '\n');
        }
        Print(line); // after the file, so a reader of this line finds the file written
    };

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        Fail(QStringLiteral("cannot create the signal pipe"));
    QSocketNotifier signalNotifier(g_signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(g_signalPipe[1], &c, 1) != 1)
            return;
        if (c == SIGUSR1)
            reportPolls();
        else
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGUSR1, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const int result = app.exec();
    reportPolls();
    return result;
}
