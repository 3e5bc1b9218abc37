// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "mileage/MileageDlg.h"
#include "support/TestSupport.h"
#include "tools/ToolCommands.h"
#include "widgets/HoverButton.h"
#include "widgets/ModalSeam.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {
QStringList Rows(const QTreeWidget* table) {
    QStringList rows;
    for (int r = 0; r < table->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->topLevelItem(r)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
} // namespace

class TestMileageDlg : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        DataDirectory::SetOverride(m_dir.path());
        const QByteArray plain = Gbk::FromUnicode(u"国道A\\国道B\\\r\n甲,乙,丙\\丁,戊\\\r\n0,120,300\\0,55\\\r\n"
                                                  u"省1,省1,省2\\省3,省3\\\r\n");
        QVERIFY(NegatedFile::Write(m_dir.filePath(QStringLiteral("config.cst")), plain));
    }
    void cleanup() { ModalSeam::SetDriverForTesting({}); }

    void showsTheChosenHighway() {
        CMileageDlg dialog;
        dialog.show();
        QComboBox* choice = dialog.findChild<QComboBox*>(QStringLiteral("combo1040"));
        QTreeWidget* table = dialog.findChild<QTreeWidget*>(QStringLiteral("list1000"));
        QVERIFY(choice && table);
        QCOMPARE(Items(choice), (QStringList{u"国道A"_qs, u"国道B"_qs}));
        QCOMPARE(choice->currentIndex(), 0);
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->headerItem()->text(c);
        QCOMPARE(headers, (QStringList{u"序号"_qs, u"城市"_qs, u"城市间距离"_qs, u"与起点距离"_qs, u"所属省份"_qs}));
        QCOMPARE(table->columnWidth(2), 80);
        QCOMPARE(table->topLevelItem(0)->textAlignment(1), int(Qt::AlignCenter));
        QCOMPARE(Rows(table), (QStringList{u"0|甲|0|0|省1"_qs, u"1|乙|120|120|省1"_qs, u"2|丙|180|300|省2"_qs}));
        choice->setCurrentIndex(1);
        QCOMPARE(Rows(table), (QStringList{u"0|丁|0|0|省3"_qs, u"1|戊|55|55|省3"_qs}));
        QCOMPARE(dialog.TitleLabel()->text(), u"Pelorin软件3.1－[全国国道里程查询]"_qs);
    }

    // The command opens the dialog; its corner button, Enter and Esc end it.
    void commandAndClosing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("corner button") << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void commandAndClosing() {
        QFETCH(int, key);
        QWidget parent;
        CommandRouter router;
        QAction* action = router.Add(Cmd::kMileage, u"里程表"_qs, &parent);
        BindToolCommands(router, &parent);
        router.UpdateCommandUi();
        QVERIFY(action->isEnabled());
        bool shown = false;
        bool ended = false;
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            auto* mileage = qobject_cast<CMileageDlg*>(&dialog);
            if (!mileage)
                return int(QDialog::Rejected);
            mileage->show();
            shown = mileage->HighwayChoice()->count() == 2;
            if (key == 0)
                mileage->CloseButton()->click();
            else
                QTest::keyClick(mileage->Table(), Qt::Key(key));
            ended = !mileage->isVisible();
            return mileage->result();
        });
        action->trigger();
        QVERIFY(shown);
        QVERIFY(ended);
    }

    // A file that is missing leaves the dialog empty and is not created.
    void missingFile() {
        QTemporaryDir empty;
        DataDirectory::SetOverride(empty.path());
        CMileageDlg dialog;
        dialog.show();
        QCOMPARE(dialog.HighwayChoice()->count(), 0);
        QCOMPARE(dialog.Table()->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("config.cst"))));
        DataDirectory::SetOverride(m_dir.path());
    }
};

QTEST_MAIN(TestMileageDlg)
#include "tst_mileagedlg.moc"
