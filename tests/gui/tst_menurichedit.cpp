// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MenuRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

class TestMenuRichEdit : public QObject {
    Q_OBJECT
private:
    static QAction* Item(QMenu* menu, int id) { return menu->findChild<QAction*>(QStringLiteral("command%1").arg(id)); }

private Q_SLOTS:
    void menuFollowsSelectionClipboardAndUndo() {
        CMenuRichEdit edit;
        edit.setPlainText("abc def");
        QGuiApplication::clipboard()->clear();
        std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QString("-") : action->text());
        QCOMPARE(texts, (QStringList{"撤销(&U)", "-", "剪切(&C)", "拷贝(&O)", "粘贴(&P)", "-", "清除选择(&L)",
                                     "选择所有(&A)"}));
        for (int id :
             {CMenuRichEdit::kCut, CMenuRichEdit::kCopy, CMenuRichEdit::kClearSelection, CMenuRichEdit::kPaste})
            QVERIFY2(!Item(menu.get(), id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(Item(menu.get(), CMenuRichEdit::kSelectAll)->isEnabled());

        Item(menu.get(), CMenuRichEdit::kSelectAll)->trigger();
        menu.reset(edit.CreateContextMenu());
        QVERIFY(Item(menu.get(), CMenuRichEdit::kCopy)->isEnabled());
        Item(menu.get(), CMenuRichEdit::kCopy)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc def"));

        Item(menu.get(), CMenuRichEdit::kClearSelection)->trigger();
        QVERIFY(edit.toPlainText().isEmpty());
        menu.reset(edit.CreateContextMenu());
        QVERIFY(Item(menu.get(), CMenuRichEdit::kUndo)->isEnabled());
        QVERIFY(Item(menu.get(), CMenuRichEdit::kPaste)->isEnabled());
        Item(menu.get(), CMenuRichEdit::kUndo)->trigger();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc def"));
    }
};

QTEST_MAIN(TestMenuRichEdit)
#include "tst_menurichedit.moc"
