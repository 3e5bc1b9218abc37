// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "addressbook/ContactDlg.h"
#include "widgets/EnterEdit.h"
#include "widgets/HoverButton.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {
bool ShowActive(QWidget* widget) {
    widget->show();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
}
} // namespace

class TestContactDlg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Pictures::InitResources(); }

    void modes_data() {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("tip");
        QTest::newRow("add") << true << QStringLiteral("确认增加新联系人");
        QTest::newRow("change") << false << QStringLiteral("保存修改过的资料");
    }
    void modes() {
        QFETCH(bool, add);
        QFETCH(QString, tip);
        CContactDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("添加、修改通讯录"));
        // A new form: sex preset, everything else empty.
        CContactDlg::Fields expected;
        expected[1] = QStringLiteral("男");
        QCOMPARE(dialog.GetFields(), expected);
        dialog.SetAddMode(add);
        auto* ok = dialog.findChild<CHoverButton*>("button1");
        QCOMPARE(ok->text(), QStringLiteral("确认"));
        QCOMPARE(ok->TipText(), tip);
        QVERIFY(ok->isDefault());
        auto* cancel = dialog.findChild<CHoverButton*>("button2");
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QCOMPARE(cancel->TipText(), QStringLiteral("取消"));
        auto* sex = dialog.findChild<QComboBox*>("combo1048");
        QVERIFY(sex->isEditable());
        QCOMPARE(sex->count(), 2);
        QCOMPARE(sex->itemText(0), QStringLiteral("男"));
        QCOMPARE(sex->itemText(1), QStringLiteral("女"));
    }

    void fieldsGoToTheirControlsInTabOrder() {
        CContactDlg dialog;
        CContactDlg::Fields fields;
        for (int i = 0; i < CContactDlg::kFieldCount; ++i)
            fields[i] = QStringLiteral("f%1").arg(i + 1);
        dialog.SetFields(fields);
        QCOMPARE(dialog.GetFields(), fields);
        const QList<QPair<QString, QString>> order = {
            {"edit1047", "姓名："}, {"combo1048", "性别："}, {"edit1049", "年龄："}, {"edit1050", "单位："},
            {"edit1051", "职务："}, {"edit1055", "手机："},  {"edit1058", "生日："}, {"edit1053", "电话："},
            {"edit1054", "传呼："}, {"edit1052", "地址："},  {"edit1056", "爱好："}, {"edit1057", "备注："},
            {"button1", ""},        {"button2", ""},
        };
        // Field number n is shown by the control the table names for it.
        const QStringList byField = {"f1", "f2", "f10", "f6", "f7", "f4", "f9", "f3", "f5", "f8", "f11", "f12"};
        QVERIFY(ShowActive(&dialog));
        QWidget* control = dialog.findChild<QWidget*>("edit1047");
        control->setFocus();
        for (int i = 0; i < order.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (auto* comboEdit = qobject_cast<QLineEdit*>(focus);
                comboEdit && qobject_cast<QComboBox*>(focus->parent()))
                focus = focus->parentWidget();
            QCOMPARE(focus->objectName(), order[i].first);
            if (i < byField.size()) {
                QString shown;
                if (auto* line = qobject_cast<QLineEdit*>(focus))
                    shown = line->text();
                else if (auto* combo = qobject_cast<QComboBox*>(focus))
                    shown = combo->currentText();
                else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
                    shown = plain->toPlainText();
                QCOMPARE(shown, byField[i]);
            }
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    }

    // The form opens with the focus in the name; Enter there moves on to the sex box, and the
    // first Enter in the sex box confirms, with the preset kept or what was typed over it.
    void enterMovesOnAndSexBoxConfirms_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sex");
        QTest::newRow("preset kept") << ""
                                     << "男";
        QTest::newRow("the other item typed") << "女"
                                              << "女";
        QTest::newRow("free text kept as typed") << "unknown"
                                                 << "unknown";
    }
    void enterMovesOnAndSexBoxConfirms() {
        QFETCH(QString, typed);
        QFETCH(QString, sex);
        CContactDlg dialog;
        QVERIFY(ShowActive(&dialog));
        QCOMPARE(FocusName(), QStringLiteral("edit1047"));
        TypeText("Li");
        PressKey(Qt::Key_Return);
        QCOMPARE(FocusName(), QStringLiteral("combo1048"));
        TypeText(typed);
        PressKey(Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetFields()[0], QStringLiteral("Li"));
        QCOMPARE(dialog.GetFields()[1], sex);
    }

    void lineBreaksAreRemovedOnConfirmation() {
        CContactDlg dialog;
        QVERIFY(ShowActive(&dialog));
        auto* remarks = dialog.findChild<QPlainTextEdit*>("edit1057");
        remarks->setFocus();
        QTest::keyClick(remarks, Qt::Key_A);
        QTest::keyClick(remarks, Qt::Key_Return);
        QTest::keyClick(remarks, Qt::Key_B);
        QVERIFY(dialog.isVisible()); // Enter in the remarks is a line break
        QCOMPARE(remarks->toPlainText(), QStringLiteral("a\nb"));
        CContactDlg::Fields fields;
        fields[0] = QStringLiteral("x\r\ny");
        fields[11] = remarks->toPlainText();
        dialog.SetFields(fields);
        QTest::mouseClick(dialog.findChild<CHoverButton*>("button1"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetFields()[0], QStringLiteral("xy"));
        QCOMPARE(dialog.GetFields()[11], QStringLiteral("ab"));
        QCOMPARE(remarks->toPlainText(), QStringLiteral("ab"));
    }

    void emptyFormIsAccepted() {
        CContactDlg dialog;
        dialog.SetFields({});
        QVERIFY(ShowActive(&dialog));
        QTest::mouseClick(dialog.findChild<CHoverButton*>("button1"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetFields(), CContactDlg::Fields());
    }
};

QTEST_MAIN(TestContactDlg)
#include "tst_contactdlg.moc"
