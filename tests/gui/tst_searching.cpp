// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SearchingDlg.h"

#include <QLabel>
#include <QTest>

class TestSearching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dotsMoveEvery200ms();
};

void TestSearching::dotsMoveEvery200ms() {
    QWidget caller;
    caller.show();
    auto* dlg = new CSearchingDlg(&caller);
    dlg->Create();
    QVERIFY(dlg->isVisible());
    QVERIFY(!dlg->isModal());
    auto* label = dlg->findChild<QLabel*>(QStringLiteral("label1038"));
    QVERIFY(label);
    // Before the first tick the template's text shows.
    QCOMPARE(label->text(), QStringLiteral("正在检索信息......"));
    for (int dots : {0, 1, 2, 3, 4, 5, 6, 0, 1})
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("正在检索信息") + QString(dots, QLatin1Char('.')),
                                  10000);
    delete dlg;
    QTest::qWait(250); // the timer went with the window
}

QTEST_MAIN(TestSearching)
#include "tst_searching.moc"
