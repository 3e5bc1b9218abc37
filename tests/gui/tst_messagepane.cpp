// SPDX-License-Identifier: GPL-3.0-or-later
// The message pane: its entries and text, selection and copy across entries, scrolling through
// many entries, the edit menu and what assistive technology reads.
#include "widgets/EditMenu.h"
#include "widgets/MessagePane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using Position = CMessagePane::Position;
Q_DECLARE_METATYPE(Position)

namespace {
// Entries made up when asked for, counting how many were asked for.
class CountingSource : public MessagePaneSource {
public:
    explicit CountingSource(qsizetype count) : m_count(count) {}
    qsizetype Count() const override { return m_count; }
    MessagePaneEntry Entry(qsizetype index) const override {
        ++asked;
        return {QStringLiteral("%1  result line number %1\n\n").arg(index, 6, 10, QLatin1Char('0')),
                index % 2 ? Qt::blue : Qt::darkRed, index % 3 == 0};
    }
    mutable qsizetype asked = 0;

private:
    qsizetype m_count;
};

MessagePaneEntry Line(const QString& text, const QColor& colour = Qt::black, bool underline = false) {
    return {text + QStringLiteral("\n\n"), colour, underline};
}

// A shown pane with three short entries, newest first: "cc", "bb", "aa".
struct ShownPane {
    CMessagePane pane;
    ShownPane() {
        pane.resize(400, 300);
        for (const char* text : {"0001  aa", "0002  bb", "0003  cc"})
            pane.InsertAtTop(Line(QString::fromLatin1(text)));
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
    }
};

// A shown pane whose 600,000 entries come from a counting source, its first screen painted.
struct SourcePane {
    std::shared_ptr<CountingSource> source = std::make_shared<CountingSource>(600'000);
    CMessagePane pane;
    SourcePane() {
        pane.resize(500, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.SetSource(source);
        pane.viewport()->grab();
    }
};

int ColouredPixels(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}
} // namespace

class TestMessagePane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textIsCutIntoMessages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("two messages") << "0002  b 10:00:01\n\n0001  a 10:00:00\n\n"
                                      << QStringList{"0002  b 10:00:01\n\n", "0001  a 10:00:00\n\n"};
        QTest::newRow("count line goes with the first result")
            << QStringLiteral("共搜索到2条信息。\n0002  b\n\n0001  a\n\n")
            << QStringList{QStringLiteral("共搜索到2条信息。\n0002  b\n\n"), "0001  a\n\n"};
        QTest::newRow("no closing empty line") << "0001  a\n\n0000  half" << QStringList{"0001  a\n\n", "0000  half"};
        QTest::newRow("three line breaks") << "a\n\n\nb" << QStringList{"a\n\n", "\nb"};
    }
    void textIsCutIntoMessages() {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        CMessagePane pane;
        pane.SetText(text, Qt::darkGreen);
        QStringList got;
        for (qsizetype i = 0; i < pane.Count(); ++i) {
            got << pane.Entry(i).text;
            QCOMPARE(pane.Entry(i).colour, QColor(Qt::darkGreen));
            QVERIFY(!pane.Entry(i).underline);
        }
        QCOMPARE(got, entries);
        QCOMPARE(pane.Text(), text);
    }

    void insertingAtTheTopKeepsEachEntrysLook() {
        CMessagePane pane;
        pane.InsertAtTop(Line("0001  first", Qt::red));
        pane.InsertAtTop(Line("0002  second hot", Qt::darkGreen, true));
        pane.InsertAtTop(Line("0003  third", Qt::blue));
        QCOMPARE(pane.Text(), QStringLiteral("0003  third\n\n0002  second hot\n\n0001  first\n\n"));
        QCOMPARE(pane.Entry(0), Line("0003  third", Qt::blue));
        QCOMPARE(pane.Entry(1), Line("0002  second hot", Qt::darkGreen, true));
        QCOMPARE(pane.Entry(2), Line("0001  first", Qt::red));
        pane.Clear();
        QCOMPARE(pane.Count(), qsizetype(0));
        QCOMPARE(pane.Text(), QString());
    }

    // A live message at the top moves what is shown down and paints only itself: what the window
    // then shows is what a paint of the whole pane shows, a selection moved along.
    void liveMessagesPaintAsAWholePane() {
        ShownPane shown;
        CMessagePane& pane = shown.pane;
        pane.Select({1, 2}, {2, 3});
        const auto screen = [&pane] {
            QCoreApplication::processEvents();
            return pane.screen()->grabWindow(pane.winId()).toImage();
        };
        screen();
        for (int i = 4; i <= 9; ++i) {
            pane.InsertAtTop(Line(QStringLiteral("000%1  live message %1 with a line that may wrap").arg(i),
                                  i % 2 ? Qt::blue : Qt::darkRed, i == 6));
            screen();
        }
        const QImage live = screen();
        pane.viewport()->repaint();
        QCOMPARE(live, screen());
        QCOMPARE(pane.SelectedText(), QStringLiteral("02  bb\n\n000"));
    }

    // The scroll bar is repainted when what it shows changes and only then: after live messages
    // the window shows what a paint of the whole pane shows, whether the handle moved by pixels
    // or by less than one.
    void scrollBarFollowsLiveMessages_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("scrolledTo"); // an entry at the top of the view; -1: the bottom
        QTest::addColumn<int>("inserted");
        QTest::newRow("few entries, the bar comes alive") << 2 << 0 << 30;
        QTest::newRow("thousands, at the top") << 20'000 << 0 << 5;
        QTest::newRow("thousands, in the middle") << 20'000 << 10'000 << 5;
        QTest::newRow("thousands, at the bottom") << 20'000 << -1 << 5;
    }
    void scrollBarFollowsLiveMessages() {
        QFETCH(int, entries);
        QFETCH(int, scrolledTo);
        QFETCH(int, inserted);
        CMessagePane pane;
        pane.resize(400, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.SetSource(std::make_shared<CountingSource>(entries));
        QScrollBar* bar = pane.verticalScrollBar();
        bar->setValue(scrolledTo < 0 ? bar->maximum() : scrolledTo);
        const int before = bar->value();
        const auto screen = [&pane] {
            QCoreApplication::processEvents();
            return pane.screen()->grabWindow(pane.winId()).toImage();
        };
        screen();
        for (int i = 1; i <= inserted; ++i) {
            pane.InsertAtTop(Line(QStringLiteral("live message %1").arg(i)));
            screen();
        }
        const QImage live = screen();
        pane.repaint();
        QCOMPARE(live, screen());
        // At the very top the new entries come into view; anywhere else the view stays where it was.
        QCOMPARE(bar->value(), before == 0 ? 0 : before + inserted);
    }

    void selectionAcrossEntries_data() {
        QTest::addColumn<Position>("anchor");
        QTest::addColumn<Position>("cursor");
        QTest::addColumn<QString>("selected");
        QTest::newRow("inside one entry") << Position{1, 6} << Position{1, 8} << "bb";
        QTest::newRow("backwards") << Position{1, 8} << Position{1, 6} << "bb";
        QTest::newRow("across three entries") << Position{0, 6} << Position{2, 4} << "cc\n\n0002  bb\n\n0001";
        QTest::newRow("end of one to start of next") << Position{0, 10} << Position{1, 0} << "";
        QTest::newRow("whole entry with its empty line") << Position{1, 0} << Position{2, 0} << "0002  bb\n\n";
        QTest::newRow("past the end is the end") << Position{2, 6} << Position{7, 99} << "aa\n\n";
        QTest::newRow("empty") << Position{1, 3} << Position{1, 3} << "";
    }
    void selectionAcrossEntries() {
        QFETCH(Position, anchor);
        QFETCH(Position, cursor);
        QFETCH(QString, selected);
        ShownPane shown;
        CMessagePane& pane = shown.pane;
        pane.Select(anchor, cursor);
        QCOMPARE(pane.SelectedText(), selected);
        QCOMPARE(pane.HasSelection(), !selected.isEmpty() || anchor.entry != cursor.entry);

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        pane.Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), pane.HasSelection() ? selected : QStringLiteral("before"));

        // The selection stays on the same text when a message comes in at the top.
        pane.InsertAtTop(Line("0004  dd"));
        QCOMPARE(pane.SelectedText(), selected);

        pane.SelectAll();
        QCOMPARE(pane.SelectedText(), pane.Text());
    }

    void mouseSelects() {
        ShownPane shown;
        CMessagePane& pane = shown.pane;
        QWidget* viewport = pane.viewport();
        QCOMPARE(pane.PositionAt({0, 0}), (Position{0, 0}));
        const QRect from = pane.CharacterRect({0, 6});
        const QRect to = pane.CharacterRect({2, 4});
        QVERIFY(!from.isNull() && !to.isNull());
        QVERIFY(from.top() < to.top());
        QTest::mousePress(viewport, Qt::LeftButton, {}, from.center() - QPoint(from.width() / 4, 0));
        QTest::mouseMove(viewport, to.center() - QPoint(to.width() / 4, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to.center() - QPoint(to.width() / 4, 0));
        QCOMPARE(pane.SelectedText(), QStringLiteral("cc\n\n0002  bb\n\n0001"));
        // A shift-click moves the end of the selection.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, pane.CharacterRect({1, 6}).topLeft());
        QCOMPARE(pane.SelectedText(), QStringLiteral("cc\n\n0002  "));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, pane.CharacterRect({2, 7}).center());
        QCOMPARE(pane.SelectedText(), QStringLiteral("aa"));
    }

    void keyboardSelectsAndCopies_data() {
        QTest::addColumn<Position>("start");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("selected");
        QTest::newRow("shift right") << Position{0, 6} << QKeySequence("Shift+Right, Shift+Right") << "cc";
        QTest::newRow("shift right over the entry's end")
            << Position{0, 8} << QKeySequence("Shift+Right, Shift+Right, Shift+Right") << "\n\n0";
        QTest::newRow("shift left into the entry above")
            << Position{1, 1} << QKeySequence("Shift+Left, Shift+Left") << "\n0";
        QTest::newRow("shift down twice reaches the next entry")
            << Position{0, 0} << QKeySequence("Shift+Down, Shift+Down") << "0003  cc\n\n";
        QTest::newRow("shift up") << Position{1, 2} << QKeySequence("Shift+Up, Shift+Up") << "03  cc\n\n00";
        QTest::newRow("shift end") << Position{1, 0} << QKeySequence("Shift+End") << "0002  bb";
        QTest::newRow("select all") << Position{1, 0} << QKeySequence(QKeySequence::SelectAll)
                                    << "0003  cc\n\n0002  bb\n\n0001  aa\n\n";
    }
    void keyboardSelectsAndCopies() {
        QFETCH(Position, start);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, selected);
        ShownPane shown;
        CMessagePane& pane = shown.pane;
        pane.setFocus();
        pane.Select(start, start);
        QTest::keySequence(&pane, keys);
        QCOMPARE(pane.SelectedText(), selected);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&pane, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    }

    void manyEntriesAreLaidOutOnlyInView() {
        SourcePane shown;
        const auto& source = shown.source;
        CMessagePane& pane = shown.pane;
        QCOMPARE(pane.Count(), qsizetype(600'000));
        QCOMPARE(pane.TopEntry(), qsizetype(0));
        QVERIFY2(source->asked < 200, qPrintable(QString::number(source->asked)));

        source->asked = 0;
        pane.ScrollToEntry(300'000);
        pane.viewport()->grab();
        QCOMPARE(pane.TopEntry(), qsizetype(300'000));
        QCOMPARE(pane.verticalScrollBar()->value(), 300'000);
        QCOMPARE(pane.PositionAt({10, 2}).entry, qsizetype(300'000));
        QVERIFY2(source->asked < 200, qPrintable(QString::number(source->asked)));

        // The scroll bar counts entries; its end shows the last entry at the bottom.
        QScrollBar* bar = pane.verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(pane.TopEntry() > 599'950);
        QCOMPARE(pane.PositionAt({10, pane.viewport()->height() - 2}).entry, qsizetype(599'999));
        source->asked = 0;
        bar->setValue(1000);
        QCOMPARE(pane.TopEntry(), qsizetype(1000));
        QVERIFY2(source->asked < 200, qPrintable(QString::number(source->asked)));

        // Selecting everything and copying formats every entry once, when asked.
        pane.SelectAll();
        QCOMPARE(pane.SelectedText().size(), 600'000 * source->Entry(0).text.size());
    }

    void insertingAboveASourceLeavesItsEntriesWhereTheyAre() {
        SourcePane shown;
        const auto& source = shown.source;
        CMessagePane& pane = shown.pane;
        source->asked = 0;
        pane.InsertAtTop(Line("newest"));
        pane.viewport()->grab();
        QVERIFY2(source->asked < 200, qPrintable(QString::number(source->asked)));
        QCOMPARE(pane.Count(), qsizetype(600'001));
        QCOMPARE(pane.Entry(0), Line("newest"));
        QCOMPARE(pane.Entry(1), source->Entry(0));
        QCOMPARE(pane.Entry(600'000), source->Entry(599'999));
        QCOMPARE(pane.PositionAt({10, 2}).entry, qsizetype(0));
    }

    void scrollingByWheelAndKeys() {
        CMessagePane pane;
        std::vector<MessagePaneEntry> entries;
        for (int i = 0; i < 200; ++i)
            entries.push_back(Line(QStringLiteral("%1  message").arg(i, 4, 10, QLatin1Char('0'))));
        pane.SetEntries(entries);
        pane.resize(300, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.setFocus();

        const auto topBy = [&](auto action) {
            const Position before = pane.PositionAt({5, 0});
            action();
            return pane.PositionAt({5, 0}) > before ? 1 : pane.PositionAt({5, 0}) < before ? -1 : 0;
        };
        QCOMPARE(topBy([&] { QTest::keyClick(&pane, Qt::Key_Down); }), 1);
        QCOMPARE(topBy([&] { QTest::keyClick(&pane, Qt::Key_Up); }), -1);
        QCOMPARE(topBy([&] { QTest::keyClick(&pane, Qt::Key_Up); }), 0); // already at the top
        QCOMPARE(topBy([&] { QTest::keyClick(&pane, Qt::Key_PageDown); }), 1);
        QWheelEvent down({20, 20}, pane.mapToGlobal(QPoint(20, 20)), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                         false);
        QCOMPARE(topBy([&] { QApplication::sendEvent(pane.viewport(), &down); }), 1);
        QTest::keyClick(&pane, Qt::Key_End);
        QCOMPARE(pane.PositionAt({5, pane.viewport()->height() - 2}).entry, qsizetype(199));
        QCOMPARE(topBy([&] { QTest::keyClick(&pane, Qt::Key_Down); }), 0); // already at the end
        QTest::keyClick(&pane, Qt::Key_Home);
        QCOMPARE(pane.TopEntry(), qsizetype(0));
        QCOMPARE(pane.TopOffset(), 0);

        // At the top a new message comes into view; further down the view stays where it is.
        pane.InsertAtTop(Line("0200  new"));
        QCOMPARE(pane.PositionAt({5, 2}).entry, qsizetype(0));
        pane.ScrollToEntry(50);
        const QString shownText = pane.Entry(pane.TopEntry()).text;
        pane.InsertAtTop(Line("0201  newer"));
        QCOMPARE(pane.Entry(pane.TopEntry()).text, shownText);
    }

    void hangingIndent() {
        CMessagePane pane;
        pane.resize(300, 400);
        pane.SetHangingIndentTwips(2000);
        const QString longLine = QStringLiteral("0001  ") + QString(60, QLatin1Char('x')).replace("xxxxx", "xxxx ");
        pane.SetEntries({{longLine + QStringLiteral("\nsecond paragraph\n\n"), Qt::black, false}});
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const int left = pane.CharacterRect({0, 0}).left();
        // The first character on the second line of the wrapped paragraph.
        qsizetype wrapped = 1;
        while (pane.CharacterRect({0, wrapped}).top() == pane.CharacterRect({0, 0}).top())
            ++wrapped;
        QVERIFY(wrapped < longLine.size());
        const int indent = qRound(2000 / 1440.0 * pane.logicalDpiX());
        QVERIFY(qAbs(pane.CharacterRect({0, wrapped}).left() - (left + indent)) <= 1);
        // A new paragraph of the same entry starts at the left again.
        QCOMPARE(pane.CharacterRect({0, longLine.size() + 1}).left(), left);
    }

    void paintsEachEntryInItsColour() {
        CMessagePane pane;
        QFont font = pane.font();
        font.setPixelSize(28);
        font.setBold(true);
        pane.setFont(font);
        pane.resize(300, 300);
        pane.SetEntries({Line("MMMM", QColor(200, 0, 0)), Line("MMMM", QColor(0, 0, 200))});
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QImage image = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int split = pane.CharacterRect({1, 0}).top();
        QVERIFY(ColouredPixels(image.copy(0, 0, image.width(), split), QColor(200, 0, 0)) > 20);
        QCOMPARE(ColouredPixels(image.copy(0, 0, image.width(), split), QColor(0, 0, 200)), 0);
        QVERIFY(ColouredPixels(image.copy(0, split, image.width(), image.height() - split), QColor(0, 0, 200)) > 20);

        // An underline adds a run of the entry's colour under its text.
        const int plain = ColouredPixels(image, QColor(200, 0, 0));
        pane.SetEntries({Line("MMMM", QColor(200, 0, 0), true), Line("MMMM", QColor(0, 0, 200))});
        const QImage underlined = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(ColouredPixels(underlined, QColor(200, 0, 0)) > plain + 20);
    }

    void editMenu_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("text selected") << true;
    }
    void editMenu() {
        QFETCH(bool, selected);
        ShownPane shown;
        CMessagePane& pane = shown.pane;
        if (selected)
            pane.Select({1, 6}, {1, 8});
        QGuiApplication::clipboard()->setText(QStringLiteral("something to paste"));
        std::unique_ptr<QMenu> menu(pane.CreateContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"撤销(&U)", "-", "剪切(&C)", "拷贝(&O)", "粘贴(&P)", "-", "清除选择(&L)",
                                     "选择所有(&A)"}));
        const auto item = [&](int id) { return menu->findChild<QAction*>(QStringLiteral("command%1").arg(id)); };
        // Nothing in a read-only pane can be undone, cut, pasted or deleted.
        for (int id : {EditMenu::kUndo, EditMenu::kCut, EditMenu::kPaste, EditMenu::kClearSelection})
            QVERIFY2(!item(id)->isEnabled(), qPrintable(QString::number(id)));
        QCOMPARE(item(EditMenu::kCopy)->isEnabled(), selected);
        if (selected) {
            item(EditMenu::kCopy)->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bb"));
        }
        item(EditMenu::kSelectAll)->trigger();
        QCOMPARE(pane.SelectedText(), pane.Text());
    }

    void readByAssistiveTechnology() {
        ShownPane shown;
        CMessagePane& pane = shown.pane;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(accessible);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QVERIFY(accessible->state().readOnly);
        QCOMPARE(accessible->text(QAccessible::Value), pane.Text());
        QCOMPARE(text->characterCount(), int(pane.Text().size()));
        QCOMPARE(text->text(8, 16), pane.Text().mid(8, 8));
        text->setSelection(0, 6, 16);
        QCOMPARE(pane.SelectedText(), pane.Text().mid(6, 10));
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 16);
        const QRect rect = text->characterRect(12);
        QVERIFY(!rect.isEmpty());
        QCOMPARE(text->offsetAtPoint(QPoint(rect.left() + 1, rect.center().y())), 12);
        pane.InsertAtTop(Line("0004  dd"));
        QCOMPARE(text->characterCount(), int(pane.Text().size()));
    }
};

QTEST_MAIN(TestMessagePane)
#include "tst_messagepane.moc"
