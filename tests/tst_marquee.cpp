// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Marquee.h"
#include "base/Gbk.h"

#include <QTest>

namespace {
// Whether the bytes start in the middle of a double-byte character, judged from the full text.
bool StartsMidCharacter(const QByteArray& full, qsizetype offset) {
    qsizetype i = 0;
    while (i < offset)
        i += quint8(full[i]) >= 0x81 ? 2 : 1;
    return i != offset;
}
} // namespace

class TestMarquee : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleText() {
        const QByteArray text = Marquee::TitleText("AB");
        QCOMPARE(text, QByteArray(100, ' ') + "ABPelorin3.1" + Gbk::FromUnicode(u"版"));
    }

    void scrollsWithoutCuttingCharacters_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("hanzi") << Gbk::FromUnicode(u"长途货运信息");
        QTest::newRow("full-width punctuation") << Gbk::FromUnicode(u"（新）：货源，车源。");
        QTest::newRow("mixed") << Gbk::FromUnicode(u"A车B货C");
    }
    void scrollsWithoutCuttingCharacters() {
        QFETCH(QByteArray, title);
        const QByteArray full = Marquee::TitleText(title);
        Marquee marquee;
        int restarts = 0;
        const auto restart = [&] {
            ++restarts;
            return full;
        };
        QByteArray caption = full;
        for (qsizetype tick = 0; tick < full.size(); ++tick) {
            const auto next = marquee.Tick(restart);
            if (!next)
                continue;
            caption = *next;
            QVERIFY(full.endsWith(caption));
            QVERIFY2(!StartsMidCharacter(full, full.size() - caption.size()), caption.constData());
            QVERIFY(!Gbk::ToUnicode(caption).contains(QChar::ReplacementCharacter));
        }
        // It ran out and started over with the 100 spaces in front.
        QCOMPARE(restarts, 2);
        QVERIFY(marquee.Text().startsWith(QByteArray(99, ' ')));
    }

    void doubleByteCharacterTakesTwoTicks() {
        Marquee marquee;
        const QByteArray text = " " + Gbk::FromUnicode(u"车") + "x";
        QCOMPARE(*marquee.Tick([&] { return text; }), text.mid(1)); // the space
        QVERIFY(!marquee.Tick([&] { return text; }));               // first half: caption untouched
        QCOMPARE(*marquee.Tick([&] { return text; }), QByteArray("x"));
    }

    void restartTextChangesForBanner() {
        Marquee marquee;
        QByteArray next = "ab";
        QCOMPARE(*marquee.Tick([&] { return next; }), QByteArray("b"));
        next = "!banner";
        QCOMPARE(*marquee.Tick([&] { return next; }), QByteArray("banner"));
    }
};

QTEST_GUILESS_MAIN(TestMarquee)
#include "tst_marquee.moc"
