// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimOptions.h"

namespace SimOptions {

void Add(QCommandLineParser& parser) {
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
}

namespace {
std::optional<uint> ParseNumber(const QString& text, uint maximum) {
    bool ok = false;
    const uint value = text.toUInt(&ok, 0); // 0x.. for hexadecimal
    return ok && value <= maximum ? std::optional<uint>(value) : std::nullopt;
}
} // namespace

std::optional<Simulator::Options> Read(const QCommandLineParser& parser, QString* error) {
    const auto Fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Simulator::Options options;
    if (parser.isSet(QStringLiteral("replay")))
        options.ratePerMinute = 0;
    if (parser.isSet(QStringLiteral("rate"))) {
        const auto rate = ParseNumber(parser.value(QStringLiteral("rate")), 6'000'000);
        if (!rate)
            return Fail(QStringLiteral("--rate wants a number of messages per minute"));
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
            return Fail(QStringLiteral("--chunk wants a byte count or \"random\""));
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
        return Fail(QStringLiteral("--model is identified, plain or storage"));
    const auto status = ParseNumber(parser.value(QStringLiteral("status")), 255);
    if (!status)
        return Fail(QStringLiteral("--status wants a byte value"));
    options.status = quint8(*status);
    const QByteArray body = QByteArray::fromHex(parser.value(QStringLiteral("body")).toLatin1());
    if (body.size() != 4)
        return Fail(QStringLiteral("--body wants eight hexadecimal digits"));
    for (int i = 0; i < 4; ++i)
        options.body[size_t(i)] = quint8(body[i]);
    if (parser.isSet(QStringLiteral("count"))) {
        const auto count = ParseNumber(parser.value(QStringLiteral("count")), 0xFFFFFFFFu);
        if (!count)
            return Fail(QStringLiteral("--count wants a number of messages"));
        options.count = *count;
    }
    const auto seed = ParseNumber(parser.value(QStringLiteral("seed")), 0xFFFFFFFFu);
    if (!seed)
        return Fail(QStringLiteral("--seed wants a number"));
    options.seed = *seed;
    return options;
}

} // namespace SimOptions
