// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "support/TestSupport.h"
#include "tools/HelpWindow.h"
#include "tools/ToolCommands.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {
const QString kHelpDir = QStringLiteral(PELORIN_HELP_DIR);

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}
} // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every delivered page has a title and links only to pages that are there.
    void pagesAndLinks() {
        CHelpWindow window(kHelpDir);
        const QStringList files = QDir(kHelpDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 10);
        QCOMPARE(window.PageCount(), files.size());
        QCOMPARE(window.Contents()->count(), files.size());
        const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)"));
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY2(window.PageTitle(i) != files[i], qPrintable(files[i]));
            const QString html = QString::fromUtf8(TestSupport::ReadFile(QDir(kHelpDir).filePath(files[i])));
            for (const auto& match : link.globalMatch(html))
                QVERIFY2(files.contains(match.captured(1)), qPrintable(files[i] + " -> " + match.captured(1)));
        }
        QCOMPARE(window.Browser()->source(), QUrl::fromLocalFile(QDir(kHelpDir).filePath(files[0])));
    }

    void contentsFollowLinks() {
        CHelpWindow window(kHelpDir);
        window.Contents()->setCurrentRow(1);
        QVERIFY(window.Browser()->source().toLocalFile().endsWith(QStringLiteral("01-start.html")));
        window.Browser()->setSource(QUrl::fromLocalFile(QDir(kHelpDir).filePath(QStringLiteral("02-receiver.html"))));
        QCOMPARE(window.Contents()->currentRow(), 2);
    }

    void search() {
        CHelpWindow window(kHelpDir);
        window.SearchBox()->setText(QStringLiteral("  DIALOUT "));
        QTest::keyClick(window.SearchBox(), Qt::Key_Return);
        const QStringList found = Texts(window.Results());
        QVERIFY(found.contains(u"连接信息机"_qs));
        QVERIFY(found.contains(u"常见问题"_qs));
        QVERIFY(!found.contains(u"通讯录"_qs));
        QCOMPARE(window.Browser()->source().fileName(), QStringLiteral("02-receiver.html"));
        QCOMPARE(window.Browser()->textCursor().selectedText(), QStringLiteral("dialout"));

        window.Search(QStringLiteral("没有这个词"));
        QCOMPARE(Texts(window.Results()), QStringList{u"没有找到“没有这个词”"_qs});
        QCOMPARE(window.Browser()->source().fileName(), QStringLiteral("02-receiver.html"));
    }

    void missingFolder() {
        QTemporaryDir dir;
        CHelpWindow window(dir.filePath(QStringLiteral("help")));
        QCOMPARE(window.PageCount(), 0);
        QVERIFY(window.Browser()->toPlainText().startsWith(u"没有找到帮助页"_qs));
    }

#ifndef Q_OS_WIN
    // The help command shows the delivered pages in one window.
    void command() {
        QTemporaryDir dir;
        DataDirectory::SetOverride(dir.path());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("help"))));
        QVERIFY(TestSupport::WriteFile(dir.filePath(QStringLiteral("help/a.html")),
                                       "<html><head><title>A</title></head><body>a</body></html>"));
        QWidget parent;
        CommandRouter router;
        QAction* help = router.Add(Cmd::kHelp, QStringLiteral("help"), &parent);
        BindToolCommands(router, &parent);
        help->trigger();
        help->trigger();
        const auto windows = parent.findChildren<CHelpWindow*>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows[0]->isVisible());
        QCOMPARE(windows[0]->PageTitle(0), QStringLiteral("A"));
        DataDirectory::SetOverride({});
    }
#endif
};

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
