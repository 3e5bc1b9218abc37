// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ReceiverProtocol.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace ReceiverProtocol;
using TestSupport::Hex;

Q_DECLARE_METATYPE(std::optional<quint8>)

namespace {
const BodyNumber kBody = {0x0a, 0x1b, 0x2c, 0x3d};
// Check byte: ~(93 + 00 + 0a + 1b + 2c + 3d) = ~0x21 = 0xde.
const char* const kIdentifyReplyHex = "55 aa 93 00 0a 1b 2c 3d de";
} // namespace

class TestReceiverProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void identifyReply_data();
    void identifyReply();
    void statusReply_data();
    void statusReply();
    void statusText_data();
    void statusText();
    void findRequest_data();
    void findRequest();
};

void TestReceiverProtocol::requests_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("identify") << IdentifyRequest() << Hex("00 00 00 55 aa 00 00 00 00 13 00 ec");
    QTest::newRow("identified status") << IdentifiedStatusRequest({0xa0, 0xa1, 0xa2, 0xa3})
                                       << Hex("00 00 00 55 aa a0 a1 a2 a3 01 00 fe");
    QTest::newRow("plain wake-up") << PlainWakeUp() << Hex("00 00 00 00 00 00 00 00");
    QTest::newRow("plain status") << PlainStatusRequest() << Hex("00 00 00 55 aa 01 00 fe");
    QTest::newRow("storage poll") << StoragePoll() << QByteArray("$$");
}

void TestReceiverProtocol::requests() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void TestReceiverProtocol::identifyReply_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("found");
    const QByteArray reply = Hex(kIdentifyReplyHex);
    QTest::newRow("reply") << reply << true;
    QTest::newRow("built reply") << IdentifyReply(kBody) << true;
    QTest::newRow("after noise") << Hex("00 55 13 aa ff") + reply + Hex("00 01") << true;
    QTest::newRow("incomplete") << reply.first(8) << false;
    QTest::newRow("wrong type") << Hex("55 aa 92 00 0a 1b 2c 3d df") << false;
    QTest::newRow("wrong check byte") << Hex("55 aa 93 00 0a 1b 2c 3d dd") << false;
    QTest::newRow("no sync") << reply.sliced(1) << false;
    QTest::newRow("first sync pair is not a reply") << Hex("55 aa 00") + reply << false;
}

void TestReceiverProtocol::identifyReply() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, found);
    const std::optional<BodyNumber> body = ParseIdentifyReply(bytes);
    QCOMPARE(body.has_value(), found);
    if (found) {
        QVERIFY(*body == kBody);
        QCOMPARE(BodyNumberText(*body), QStringLiteral("0a1b2c3d"));
    }
}

void TestReceiverProtocol::statusReply_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<quint8>>("status");
    // 31 bytes after the sync adding up to 0xff, status 0x02 at offset 6.
    QByteArray reply = Hex("55 aa 00 00 00 00 02") + QByteArray(25, '\0') + Hex("fd");
    QTest::newRow("reply") << reply << std::optional<quint8>(0x02);
    QTest::newRow("after noise") << Hex("ff 55 00") + reply << std::optional<quint8>(0x02);
    QTest::newRow("incomplete") << reply.first(32) << std::optional<quint8>();
    QTest::newRow("wrong sum") << QByteArray(reply).replace(32, 1, Hex("fe")) << std::optional<quint8>();
    for (const int status : {0x00, 0x01, 0x80, 0xff})
        QTest::addRow("built reply %02x", status) << StatusReply(quint8(status)) << std::optional<quint8>(status);
}

void TestReceiverProtocol::statusReply() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<quint8>, status);
    QCOMPARE(ParseStatusReply(bytes), status);
}

void TestReceiverProtocol::statusText_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("00") << 0x00 << QStringLiteral("已经停机");
    QTest::newRow("01") << 0x01 << QStringLiteral("已经停机");
    QTest::newRow("02") << 0x02 << QStringLiteral("工作正常");
    QTest::newRow("03") << 0x03 << QStringLiteral("工作正常");
    QTest::newRow("80") << 0x80 << QStringLiteral("工作正常");
}

void TestReceiverProtocol::statusText() {
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(StatusText(quint8(status)), text);
}

void TestReceiverProtocol::findRequest_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("identified");
    QTest::addColumn<int>("kind"); // -1: none
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("consumed");

    const int none = -1;
    const int identify = int(Request::Kind::Identify);
    const int identifiedStatus = int(Request::Kind::IdentifiedStatus);
    const int plainStatus = int(Request::Kind::PlainStatus);
    const QByteArray plain = PlainWakeUp() + PlainStatusRequest();
    const QByteArray status = IdentifiedStatusRequest({1, 2, 3, 4});

    QTest::newRow("plain status") << plain << false << plainStatus << QByteArray() << int(plain.size());
    QTest::newRow("plain status, half") << plain.first(14) << false << none << QByteArray() << 11;
    QTest::newRow("plain status, last 0x55 kept") << plain.first(12) << false << none << QByteArray() << 11;
    QTest::newRow("identify is not plain") << IdentifyRequest() << false << none << QByteArray() << 12;
    QTest::newRow("poll is no request") << QByteArray("$$$$") << false << none << QByteArray() << 4;
    QTest::newRow("identify") << IdentifyRequest() << true << identify << Hex("00 00 00 00") << 12;
    QTest::newRow("identified status") << status << true << identifiedStatus << Hex("01 02 03 04") << 12;
    QTest::newRow("identified status after junk")
        << Hex("55 aa 77") + status << true << identifiedStatus << Hex("01 02 03 04") << 15;
    QTest::newRow("identified status, incomplete") << status.first(10) << true << none << QByteArray() << 3;
    QTest::newRow("wrong complement") << Hex("55 aa 00 00 00 00 13 00 ed") << true << none << QByteArray() << 9;
}

void TestReceiverProtocol::findRequest() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, identified);
    QFETCH(int, kind);
    QFETCH(QByteArray, answer);
    QFETCH(int, consumed);
    const RequestScan scan = FindRequest(bytes, identified ? Dialect::Identified : Dialect::Plain);
    QCOMPARE(scan.request.has_value() ? int(scan.request->kind) : -1, kind);
    if (scan.request && kind != int(Request::Kind::PlainStatus))
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(scan.request->answer.data()), 4), answer);
    QCOMPARE(scan.consumed, qsizetype(consumed));
}

QTEST_GUILESS_MAIN(TestReceiverProtocol)
#include "tst_receiverprotocol.moc"
