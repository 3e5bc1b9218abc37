// SPDX-License-Identifier: GPL-3.0-or-later
// pelorin-sim: plays the receiver on a pseudo-terminal or a serial device.
#include "Endpoint.h"
#include "SimOptions.h"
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
// Both ends of a local socket pair. Signal handlers write to index 0 and the notifier reads index
// 1, so each signal arrives as an ordinary event-loop callback. Both stay -1 until main creates
// the pair.
int g_signalPipe[2] = {-1, -1};

// Does only a single write, since little else is allowed inside a signal handler. The signal
// number travels as one byte, so the reader can tell SIGUSR1 from the ending signals.
void OnSignal(int signal) {
    const char c = char(signal);
    // The result is ignored: a byte that cannot be written loses only that one signal.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

void Print(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed at once, so a process reading stdout through a pipe sees each line, including the
    // endpoint path, as soon as it is printed.
    std::fflush(stdout);
}

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "pelorin-sim: %s\n", qPrintable(message));
    // Every setup failure ends the program with exit code 2.
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelorin-sim"));

    QCommandLineParser parser;
    SimOptions::Add(parser);
    parser.process(app);
    QString error;
    std::optional<Simulator::Options> read = SimOptions::Read(parser, &error);
    if (!read)
        Fail(error);
    Simulator::Options& options = *read;
    if (parser.isSet(QStringLiteral("replay"))) {
        QFile file(parser.value(QStringLiteral("replay")));
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        options.replay = file.readAll();
    }
    // Declared outside the if so the file lives through app.exec(). options.log keeps a pointer to
    // it for the whole run.
    QFile log(parser.value(QStringLiteral("log")));
    if (parser.isSet(QStringLiteral("log"))) {
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            Fail(QStringLiteral("cannot write %1: %2").arg(log.fileName(), log.errorString()));
        options.log = &log;
    }

    std::unique_ptr<Endpoint> endpoint;
    if (parser.isSet(QStringLiteral("device"))) {
        auto serial = std::make_unique<SerialEndpoint>(parser.value(QStringLiteral("device")));
        // The device is opened with 4800 for the Storage model and 9600 for every other model.
        if (!serial->Open(options.model == Simulator::Model::Storage ? 4800 : 9600))
            Fail(QStringLiteral("cannot open %1: %2").arg(serial->Path(), serial->Error()));
        endpoint = std::move(serial);
    } else {
        auto pty = std::make_unique<PtyEndpoint>();
        // An empty path is how a failed pseudo-terminal is recognised here; Error() then gives the
        // reason.
        if (pty->Path().isEmpty())
            Fail(QStringLiteral("cannot create a pseudo-terminal: %1").arg(pty->Error()));
        endpoint = std::move(pty);
    }
    Simulator simulator(*endpoint, options);

    const QString pollFile = parser.value(QStringLiteral("report-polls"));
    // Used both on SIGUSR1 and once more after the event loop ends, so the last count is always
    // reported.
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
        // SIGUSR1 only reports. SIGTERM, SIGINT and SIGHUP end the event loop, after which main
        // reports a final time.
        if (c == SIGUSR1)
            reportPolls();
        else
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by one of these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGUSR1, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Only now: whoever reads the path may signal at once, and SIGUSR1 unhandled would end the simulator.
    Print(endpoint->Path().toLocal8Bit());

    const int result = app.exec();
    // Reports the count once more after the event loop ends, so the last value is printed even
    // without a SIGUSR1.
    reportPolls();
    return result;
}
