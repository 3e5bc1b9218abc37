// SPDX-License-Identifier: GPL-3.0-or-later
// The address book window and the contact form, driven through their controls.
#include "GuiTestSupport.h"
#include "addressbook/AddressBookDlg.h"
#include "addressbook/ContactDlg.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "support/TestSupport.h"
#include "widgets/FindInputDlg.h"
#include "widgets/HoverButton.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pictures.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {
const QString kFileError = QStringLiteral("无法打开通讯录文件，请确认没有其它软件在使用它！");

AddressBook::Contact Contact(const QString& name, const QString& remarks = {}) {
    AddressBook::Contact contact;
    contact[0] = Gbk::FromUnicode(name);
    contact[1] = Gbk::FromUnicode(QStringLiteral("男"));
    contact[11] = Gbk::FromUnicode(remarks);
    return contact;
}

// What the list shows, one "number name" per row.
QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + ' ' + list->topLevelItem(i)->text(1);
    return rows;
}
} // namespace

class TestAddressBookDlg : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CAddressBookDlg> m_dialog;
    QList<MessageBox::Request> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    QList<QString> m_dialogsRun; // object names of the dialogs run from the address book

    QString FilePath() const { return m_dir->filePath("addresslist.dat"); }
    QTreeWidget* List() const { return m_dialog->List(); }
    CHoverButton* Button(int id) const {
        return m_dialog->findChild<CHoverButton*>(QStringLiteral("button%1").arg(id));
    }
    QStringList FileNames() {
        AddressBook book;
        if (!book.Read(FilePath()))
            return {QStringLiteral("unreadable")};
        QStringList names;
        for (int number = 1; number <= book.Count(); ++number)
            names << Gbk::ToUnicode(book.Fields(number)[0]);
        return names;
    }
    void WriteBook(const QStringList& names) {
        AddressBook book;
        for (const QString& name : names)
            book.Add(Contact(name, name == "Anna" || name == "Hannah" ? "likes ab" : ""));
        QVERIFY(book.Write(FilePath()));
    }
    void Open() {
        m_dialog = std::make_unique<CAddressBookDlg>();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void SelectRow(int row) {
        List()->setCurrentItem(List()->topLevelItem(row));
        QVERIFY(List()->topLevelItem(row)->isSelected());
    }
    // The contact form and the search box are answered by these.
    std::function<int(CContactDlg&)> m_contact;
    std::function<int(CFindInputDlg&)> m_find;

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return m_answer;
        });
        ModalSeam::SetDriverForTesting([this](QDialog& dialog) {
            m_dialogsRun << dialog.objectName();
            if (auto* contact = qobject_cast<CContactDlg*>(&dialog))
                return m_contact ? m_contact(*contact) : int(QDialog::Rejected);
            if (auto* find = qobject_cast<CFindInputDlg*>(&dialog))
                return m_find ? m_find(*find) : int(QDialog::Rejected);
            if (auto* book = qobject_cast<CAddressBookDlg*>(&dialog)) {
                book->show();
                book->reject();
                return int(QDialog::Rejected);
            }
            return int(QDialog::Rejected);
        });
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        m_boxes.clear();
        m_dialogsRun.clear();
        m_answer = QMessageBox::Yes;
        m_contact = {};
        m_find = {};
    }

    void cleanup() {
        m_answer = QMessageBox::Ignore;
        m_dialog.reset();
    }

    void looks() {
        Open();
        QCOMPARE(m_dialog->objectName(), QStringLiteral("dialog180"));
        QCOMPARE(m_dialog->TitleLabel()->text(), QStringLiteral("Pelorin软件3.1－[通讯录]"));
        QVERIFY(m_dialog->HasBackgroundDrag());
        QVERIFY(!m_dialog->TileBitmap().isNull());
        const QStringList headers = {"序号", "姓名", "性别", "电话", "手机", "传呼", "单位",
                                     "职务", "地址", "生日", "年龄", "爱好", "备注"};
        const QList<int> widths = {36, 50, 36, 60, 80, 60, 60, 40, 100, 50, 36, 100, 100};
        QCOMPARE(List()->objectName(), QStringLiteral("list1000"));
        QCOMPARE(List()->columnCount(), 13);
        for (int i = 0; i < 13; ++i) {
            QCOMPARE(List()->headerItem()->text(i), headers[i]);
            QCOMPARE(List()->header()->sectionSize(i), widths[i]);
        }
        const struct {
            int id;
            QString text;
            QString tip;
        } buttons[] = {
            {1, "添加", "增加新的联系人"},
            {1049, "修改", "修改高亮显示的联系人信息"},
            {1032, "删除", "删除高亮显示的联系人"},
            {1003, "查询", "查找联系人"},
            {1004, "所有", "确定查询"},
            {2, "返回", "返回主界面"},
            {3, "", "返回主界面"},
        };
        for (const auto& expected : buttons) {
            CHoverButton* button = Button(expected.id);
            QVERIFY2(button, qPrintable(QString::number(expected.id)));
            QCOMPARE(button->text(), expected.text);
            QCOMPARE(button->TipText(), expected.tip);
            QVERIFY(!button->HoverIcon().isNull());
            QVERIFY(button->UsesParentBackground());
        }
    }

    void missingFileOpensEmptyWithoutAWord() {
        Open();
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(List()->topLevelItemCount(), 0);
        QVERIFY(QFileInfo(FilePath()).isFile());
        QVERIFY(Button(1)->isEnabled());
        QVERIFY(!Button(1049)->isEnabled());
        QVERIFY(!Button(1032)->isEnabled());
    }

    void unreadableFileIsToldAndBlocksChanges() {
        QVERIFY(QDir(m_dir->path()).mkdir("addresslist.dat"));
        Open();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, kFileError);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("错误"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Error);
        for (int id : {1, 1049, 1032})
            QVERIFY(!Button(id)->isEnabled());
        QTest::mouseClick(Button(1004), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 0);
    }

    void rowsAreNumberedAndSelectionEnablesButtons() {
        WriteBook({"Anna", "bob", "Hannah"});
        Open();
        QCOMPARE(Rows(List()), (QStringList{"1 Anna", "2 bob", "3 Hannah"}));
        QCOMPARE(List()->topLevelItem(0)->text(2), QStringLiteral("男"));
        QCOMPARE(List()->topLevelItem(0)->text(12), QStringLiteral("likes ab"));
        QVERIFY(!Button(1049)->isEnabled());
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(List()->topLevelItem(1)).center());
        QVERIFY(Button(1049)->isEnabled());
        QVERIFY(Button(1032)->isEnabled());
        QTest::mouseClick(Button(1004), Qt::LeftButton); // show all fills afresh
        QVERIFY(!Button(1049)->isEnabled());
        QVERIFY(!Button(1032)->isEnabled());
    }

    void enterOnTheListAddsAContact() {
        WriteBook({"Anna", "bob", "Hannah"});
        Open();
        m_find = [](CFindInputDlg& find) {
            find.findChild<QLineEdit*>("edit1018")->setText("AB");
            find.accept();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(Button(1003), Qt::LeftButton);
        QCOMPARE(Rows(List()), (QStringList{"1 Anna", "2 Hannah"}));

        m_contact = [](CContactDlg& contact) {
            // Add mode: sex preset, the rest empty.
            const CContactDlg::Fields fields = contact.GetFields();
            if (!contact.IsAddMode() || fields[1] != QStringLiteral("男") || !fields[0].isEmpty())
                return int(QDialog::Rejected);
            contact.findChild<QLineEdit*>("edit1047")->setText("ab");
            contact.accept();
            return int(QDialog::Accepted);
        };
        // Back on the list with a click, as a user goes there.
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(List()->topLevelItem(0)).center());
        PressKey(Qt::Key_Return);
        QCOMPARE(m_dialogsRun, (QStringList{"dialog171", "dialog182"}));
        // The new contact is the last row, the search is forgotten, and the file holds it exactly.
        QCOMPARE(Rows(List()), (QStringList{"1 Anna", "2 bob", "3 Hannah", "4 ab"}));
        QVERIFY(TestSupport::ReadFile(FilePath())
                    .endsWith(TestSupport::Hex("9F 9E F3 3C 30 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F6")));
        QVERIFY(List()->hasFocus());
    }

    void searchWithNothingTypedShowsAll() {
        WriteBook({"Anna", "bob"});
        Open();
        m_find = [](CFindInputDlg& find) {
            find.findChild<QLineEdit*>("edit1018")->setText("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
            find.accept();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(Button(1003), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 0);
        m_find = [](CFindInputDlg& find) {
            find.accept();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(Button(1003), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 2);
        m_find = [](CFindInputDlg&) { return int(QDialog::Rejected); }; // cancelled: list stays
        QTest::mouseClick(Button(1003), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 2);
    }

    // Rows are numbered afresh after a search; deleting a row deletes the contact it shows,
    // not the one with that number in the file.
    void deleteAfterSearchDeletesTheRowShown() {
        const QStringList names = {"c1", "Anna", "c3", "c4", "Hannah", "c6", "c7", "Joanna", "c9", "c10"};
        AddressBook book;
        for (const QString& name : names)
            book.Add(Contact(name));
        QVERIFY(book.Write(FilePath()));
        Open();
        m_find = [](CFindInputDlg& find) {
            find.findChild<QLineEdit*>("edit1018")->setText("ANN");
            find.accept();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(Button(1003), Qt::LeftButton);
        QCOMPARE(Rows(List()), (QStringList{"1 Anna", "2 Hannah", "3 Joanna"}));
        SelectRow(1);
        m_answer = QMessageBox::Yes;
        QTest::mouseClick(Button(1032), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("确实要删除用户“Hannah”？\r\n\r\n此操作是不可恢复的！"));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("删除警告"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Question);
        QCOMPARE(m_boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QStringList left = names;
        left.removeOne("Hannah");
        QCOMPARE(FileNames(), left);
        QCOMPARE(List()->topLevelItemCount(), 9);
        QCOMPARE(List()->topLevelItem(8)->text(0), QStringLiteral("9"));
        QCOMPARE(List()->topLevelItem(4)->text(1), QStringLiteral("c6"));
    }

    void refusalsChangeNothing() {
        AddressBook book;
        book.Add(Contact(QString()));
        book.Add(Contact("b"));
        QVERIFY(book.Write(FilePath()));
        const QByteArray before = TestSupport::ReadFile(FilePath());
        Open();
        SelectRow(0);
        m_answer = QMessageBox::No;
        QTest::mouseClick(Button(1032), Qt::LeftButton);
        // A contact without a name: the quotes stand together.
        QCOMPARE(m_boxes.value(0).text, QStringLiteral("确实要删除用户“”？\r\n\r\n此操作是不可恢复的！"));
        SelectRow(1);
        m_contact = [](CContactDlg& contact) {
            contact.findChild<QLineEdit*>("edit1047")->setText("changed");
            contact.reject();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(Button(1049), Qt::LeftButton);
        QTest::mouseClick(Button(1), Qt::LeftButton);
        QCOMPARE(TestSupport::ReadFile(FilePath()), before);
        QCOMPARE(List()->topLevelItemCount(), 2);
        // A double click below the rows selects nothing and opens nothing.
        List()->clearSelection();
        m_dialogsRun.clear();
        const QPoint below(10, List()->viewport()->height() - 3);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, below);
        QVERIFY(m_dialogsRun.isEmpty());
    }

    void doubleClickChangesTheRowInPlace() {
        WriteBook({"Anna", "bob", "Hannah"});
        Open();
        CContactDlg::Fields seen;
        bool addMode = true;
        m_contact = [&](CContactDlg& contact) {
            seen = contact.GetFields();
            addMode = contact.IsAddMode();
            contact.findChild<QLineEdit*>("edit1047")->setText("Bob");
            contact.findChild<QLineEdit*>("edit1053")->setText("010-1234");
            contact.accept();
            return int(QDialog::Accepted);
        };
        const QPoint row = List()->visualItemRect(List()->topLevelItem(1)).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, row);
        QVERIFY(!addMode);
        QCOMPARE(seen[0], QStringLiteral("bob"));
        QCOMPARE(seen[1], QStringLiteral("男"));
        QCOMPARE(FileNames(), (QStringList{"Anna", "Bob", "Hannah"}));
        QCOMPARE(List()->topLevelItem(1)->text(3), QStringLiteral("010-1234"));
    }

    // A change the file cannot take stays in the list, is told once, and is written by the
    // next write that works - at the latest when the window closes.
    void failedWriteKeepsTheChange() {
        WriteBook({"Anna"});
        Open();
        QVERIFY(QFile::remove(FilePath()));
        QVERIFY(QDir(m_dir->path()).mkdir("addresslist.dat"));
        QString next = "first";
        m_contact = [&](CContactDlg& contact) {
            contact.findChild<QLineEdit*>("edit1047")->setText(next);
            contact.accept();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(Button(1), Qt::LeftButton);
        next = "second";
        QTest::mouseClick(Button(1), Qt::LeftButton);
        QCOMPARE(Rows(List()), (QStringList{"1 Anna", "2 first", "3 second"}));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, kFileError);

        m_answer = QMessageBox::Retry;
        MessageBox::SetAnswererForTesting([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            QDir(m_dir->path()).rmdir("addresslist.dat");
            return QMessageBox::Retry;
        });
        QTest::mouseClick(Button(2), Qt::LeftButton);
        initTestCase(); // the usual answerer again
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1].buttons, QMessageBox::Retry | QMessageBox::Ignore);
        QCOMPARE(FileNames(), (QStringList{"Anna", "first", "second"}));
    }

    // Right after the book is opened with its toolbar button, Enter opens the contact form for
    // adding (whose own Enter in the sex box, with its preset "男", confirms it), and Space leaves
    // the book open: the focus is on the list, not on a button.
    void keysRightAfterOpening_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("adds");
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << false;
    }
    void keysRightAfterOpening() {
        QFETCH(int, key);
        QFETCH(bool, adds);
        WriteBook({"Anna"});
        ModalSeam::SetDriverForTesting({}); // the program's own modal loops
        CMainFrame frame;
        frame.View()->OnInitialUpdate();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));

        QString focusAtOpening, focusInForm;
        bool addMode = false, formStaysOpen = true, bookStaysOpen = false;
        auto formShown = std::make_shared<bool>(false);
        const std::shared_ptr<bool> bookShown = WhenDialogActive([&](QDialog& book) {
            focusAtOpening = FocusName();
            if (adds)
                formShown = WhenDialogActive([&](QDialog& form) {
                    addMode = qobject_cast<CContactDlg*>(&form)->IsAddMode();
                    focusInForm = FocusName();
                    TypeText(QStringLiteral("Li"));
                    PressKey(Qt::Key_Return); // on to the sex box
                    PressKey(Qt::Key_Return); // confirms
                    formStaysOpen = form.isVisible();
                });
            PressKey(key);
            bookStaysOpen = book.isVisible();
            PressKey(Qt::Key_Escape);
        });
        QTest::mouseClick(frame.ToolBar()->widgetForAction(frame.Router().Action(Cmd::kAddressBook)), Qt::LeftButton);
        initTestCase();
        QVERIFY(*bookShown);
        QCOMPARE(focusAtOpening, QStringLiteral("list1000"));
        QVERIFY(bookStaysOpen);
        QCOMPARE(*formShown, adds);
        if (adds) {
            QVERIFY(addMode);
            QCOMPARE(focusInForm, QStringLiteral("edit1047"));
            QVERIFY(!formStaysOpen);
            QCOMPARE(FileNames(), (QStringList{"Anna", "Li"}));
        } else {
            QCOMPARE(FileNames(), QStringList{"Anna"});
        }
        frame.close();
    }

    void commandOpensTheBookOwnedByTheMainWindow() {
        CMainFrame frame;
        frame.View()->OnInitialUpdate();
        frame.Router().UpdateCommandUi();
        QAction* command = frame.Router().Action(Cmd::kAddressBook);
        QVERIFY(command->isEnabled());
        QWidget* owner = nullptr;
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            owner = dialog.parentWidget();
            m_dialogsRun << dialog.objectName();
            return int(QDialog::Rejected);
        });
        command->trigger();
        initTestCase();
        QCOMPARE(m_dialogsRun, QStringList{"dialog180"});
        QCOMPARE(owner, &frame);
        frame.close();
    }
};

QTEST_MAIN(TestAddressBookDlg)
#include "tst_addressbookdlg.moc"
