#include "base/Gbk.h"
#include "base/TextHelpers.h"

#include <QTest>

class TestBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mask() { QCOMPARE(MaskPhoneNumbers("a123456"), QByteArray("a******")); }
    void gbk() {
        QCOMPARE(Gbk::FromUnicode(u"宋体").toHex(), QByteArray("cbcecce5"));
        QCOMPARE(Gbk::ToUnicode(QByteArray::fromHex("cbcecce5")), QStringLiteral("宋体"));
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
