// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FindInputDlg.h"
#include "widgets/HoverButton.h"
#include "widgets/Pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

class TestFindInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Pictures::InitResources(); }

    void looks() {
        CFindInputDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog171"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.HasBackgroundDrag());
        QVERIFY(!dialog.TileBitmap().isNull());
        auto* prompt = dialog.findChild<QLabel*>();
        QCOMPARE(prompt->text(), QStringLiteral("请输入待查字符："));
        QVERIFY(prompt->alignment() & Qt::AlignRight);
        const struct {
            const char* name;
            QString text;
            QString tip;
        } buttons[] = {{"button1", QStringLiteral("确定"), QStringLiteral("确定查询")},
                       {"button2", QStringLiteral("取消"), QStringLiteral("返回主界面")}};
        for (const auto& expected : buttons) {
            auto* button = dialog.findChild<CHoverButton*>(expected.name);
            QVERIFY(button);
            QCOMPARE(button->text(), expected.text);
            QCOMPARE(button->TipText(), expected.tip);
            QVERIFY(!button->HoverIcon().isNull());
            QVERIFY(!button->IdleIcon().isNull());
        }
        QVERIFY(dialog.findChild<CHoverButton*>("button1")->isDefault());
    }

    void endings_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("ending"); // "enter", "ok", "cancel", "escape"
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("Enter takes the text")
            << QStringLiteral("张三") << QByteArray("enter") << 1 << QStringLiteral("张三");
        QTest::newRow("OK takes the text") << QStringLiteral("ab") << QByteArray("ok") << 1 << QStringLiteral("ab");
        QTest::newRow("OK with nothing typed") << QString() << QByteArray("ok") << 1 << QString();
        QTest::newRow("Cancel takes nothing") << QStringLiteral("ab") << QByteArray("cancel") << 0 << QString();
        QTest::newRow("Escape takes nothing") << QStringLiteral("ab") << QByteArray("escape") << 0 << QString();
    }
    void endings() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, ending);
        QFETCH(int, result);
        QFETCH(QString, text);
        CFindInputDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>("edit1018");
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString());
        edit->setFocus();
        edit->insert(typed);
        if (ending == "enter")
            QTest::keyClick(edit, Qt::Key_Return);
        else if (ending == "escape")
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<CHoverButton*>(ending == "ok" ? "button1" : "button2"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.Text(), text);
    }
};

QTEST_MAIN(TestFindInput)
#include "tst_findinput.moc"
