// SPDX-License-Identifier: GPL-3.0-or-later
// The four message panes on their own: which pane a view shows, entries at the top, the frozen
// texts and copy.
#include "mainview/MessagePanes.h"
#include "widgets/MessagePane.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

class TestMessagePanes : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_host;
    MessagePanes* m_panes = nullptr;

    MessagePaneEntry FormatAtStart(MessagePanes::Index pane) { return m_panes->Widget(pane)->Entry(0); }

private Q_SLOTS:
    void init() {
        m_host = std::make_unique<QWidget>();
        m_panes = new MessagePanes(m_host.get());
    }

    void visiblePaneFollowsViewAndNumbers_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<int>("visible");
        QTest::newRow("all") << true << true << int(MessagePanes::kAll);
        QTest::newRow("all masked") << true << false << int(MessagePanes::kAllMasked);
        QTest::newRow("mine") << false << true << int(MessagePanes::kMine);
        QTest::newRow("mine masked") << false << false << int(MessagePanes::kMineMasked);
    }
    void visiblePaneFollowsViewAndNumbers() {
        QFETCH(bool, all);
        QFETCH(bool, numbers);
        QFETCH(int, visible);
        m_panes->SelectView(all);
        m_panes->ShowNumbers(numbers);
        QCOMPARE(int(m_panes->VisiblePane()), visible);
        const QRect area(75, 0, 300, 200);
        m_panes->Layout(area);
        for (int i = 0; i < MessagePanes::kCount; ++i) {
            CMessagePane* pane = m_panes->Widget(MessagePanes::Index(i));
            QCOMPARE(pane->geometry(), i == visible ? area : QRect(0, 0, 0, 0));
            QCOMPARE(pane->isHidden(), i != visible);
        }
    }

    void entriesGoInAtTheTop() {
        m_panes->InsertAtTop(MessagePanes::kAll, "first\r\n\r\n", Qt::black, false);
        m_panes->InsertAtTop(MessagePanes::kAll, "\xd0\xc5\xcf\xa2 second\r\n\r\n", QColor(0, 128, 0), true);
        QCOMPARE(m_panes->Text(MessagePanes::kAll), QStringLiteral("信息 second\n\nfirst\n\n"));
        QCOMPARE(FormatAtStart(MessagePanes::kAll).colour, QColor(0, 128, 0));
        QVERIFY(FormatAtStart(MessagePanes::kAll).underline);
        QVERIFY(m_panes->Text(MessagePanes::kMine).isEmpty());
        m_panes->Clear();
        QVERIFY(m_panes->Text(MessagePanes::kAll).isEmpty());
    }

    void textIsCutIntoMessages_data() {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("two messages") << QByteArray("a\r\n\r\nb\r\n\r\n") << QStringList{"a\n\n", "b\n\n"};
        QTest::newRow("no empty line at the end") << QByteArray("a\r\n\r\nb") << QStringList{"a\n\n", "b"};
        QTest::newRow("line break inside") << QByteArray("a\r\nb\r\n\r\n") << QStringList{"a\nb\n\n"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r\n\r\n") << QStringList{"a\nb\n\n"};
        QTest::newRow("three line breaks") << QByteArray("a\r\n\r\n\r\nb") << QStringList{"a\n\n", "\nb"};
        QTest::newRow("GBK") << QByteArray("\xd0\xc5\xcf\xa2\r\n\r\n\xb3\xb5\r\n\r\n")
                             << QStringList{QStringLiteral("信息\n\n"), QStringLiteral("车\n\n")};
    }
    void textIsCutIntoMessages() {
        QFETCH(QByteArray, gbk);
        QFETCH(QStringList, entries);
        m_panes->SetText(MessagePanes::kMine, gbk, Qt::red);
        const CMessagePane* pane = m_panes->Widget(MessagePanes::kMine);
        QStringList shown;
        for (qsizetype i = 0; i < pane->Count(); ++i) {
            QCOMPARE(pane->Entry(i).colour, QColor(Qt::red));
            shown << pane->Entry(i).text;
        }
        QCOMPARE(shown, entries);
        QCOMPARE(m_panes->Text(MessagePanes::kMine), entries.join(QString()));
        // New messages go above the ones set.
        m_panes->InsertAtTop(MessagePanes::kMine, "new\r\n\r\n", Qt::blue, true);
        QCOMPARE(m_panes->Text(MessagePanes::kMine), "new\n\n" + entries.join(QString()));
        QCOMPARE(pane->Entry(0), (MessagePaneEntry{"new\n\n", Qt::blue, true}));
    }

    void frozenPanesShowTheirTextOnlyWhenUnfrozen() {
        m_panes->SetText(MessagePanes::kMine, "old\r\n\r\n", Qt::black);
        m_panes->Freeze();
        QVERIFY(m_panes->Frozen());
        m_panes->InsertAtTop(MessagePanes::kMine, "new\r\n\r\n", Qt::black, true);
        QCOMPARE(m_panes->Text(MessagePanes::kMine), QStringLiteral("old\n\n"));
        m_panes->Unfreeze({Qt::black, Qt::black, Qt::red, Qt::red});
        QVERIFY(!m_panes->Frozen());
        QCOMPARE(m_panes->Text(MessagePanes::kMine), QStringLiteral("new\n\nold\n\n"));
        QCOMPARE(FormatAtStart(MessagePanes::kMine).colour, QColor(Qt::red));
    }

    void copyTakesThePlainPaneOfTheView() {
        m_panes->SetText(MessagePanes::kAll, "all 13812345678\r\n\r\n", Qt::black);
        m_panes->SetText(MessagePanes::kAllMasked, "all ***********\r\n\r\n", Qt::black);
        m_panes->SetText(MessagePanes::kMine, "mine 13812345678\r\n\r\n", Qt::black);
        m_panes->ShowNumbers(false);
        m_panes->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), m_panes->Text(MessagePanes::kAll));
        m_panes->SelectView(false);
        m_panes->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), m_panes->Text(MessagePanes::kMine));
        // A selection is copied as it is.
        m_panes->Widget(MessagePanes::kMine)->Select({0, 5}, {0, 16});
        m_panes->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("13812345678"));
    }

    void screenReadersReadEachPane() {
        m_panes->SetText(MessagePanes::kAll, "0001  Box1     one\r\n\r\n", Qt::black);
        m_panes->InsertAtTop(MessagePanes::kAll, "0002  Box1     two\r\n\r\n", Qt::blue, true);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_panes->Widget(MessagePanes::kAll));
        QVERIFY(accessible && accessible->textInterface());
        QCOMPARE(accessible->text(QAccessible::Value), m_panes->Text(MessagePanes::kAll));
        QCOMPARE(accessible->textInterface()->text(0, 18), QStringLiteral("0002  Box1     two"));
    }

    void fontAndBackgroundGoToEveryPane() {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPointSizeF(13.5);
        m_panes->SetPaneFont(font);
        const QColor background(10, 200, 30);
        m_panes->SetBackground(background);
        QCOMPARE(m_panes->PaneFont(), font);
        for (int i = 0; i < MessagePanes::kCount; ++i)
            QCOMPARE(m_panes->Widget(MessagePanes::Index(i))->font(), font);
        m_panes->Layout(QRect(0, 0, 300, 200));
        m_host->resize(300, 200);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        const QImage shown = m_panes->Widget(MessagePanes::kAll)->viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), background);
    }
};

QTEST_MAIN(TestMessagePanes)
#include "tst_messagepanes.moc"
