#include "pipeline/MessagePanes.h"

#include "base/Gbk.h"
#include "pipeline/ControlIds.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr int kHangingIndentTwips = 2000;

// A message ends in an empty line. The empty line is a line break inside the message's own
// paragraph rather than a paragraph of its own: the text reads the same (a line break comes out
// as "\n"), and every message going in at the top of a pane costs half the layout work.
QString PaneText(QByteArrayView gbk) {
    QString text = Gbk::ToUnicode(gbk);
    text.replace(QStringLiteral("\r\n\r\n"), QString(QChar::LineSeparator) + QLatin1Char('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void InsertTextAtTop(QTextEdit* pane, const QString& text, const QColor& colour, bool underline) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontUnderline(underline);
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text, format);
}

// Wrapped lines of a message start 2000 twips right of its first line.
void ApplyHangingIndent(QTextEdit* pane) {
    const qreal indent = kHangingIndentTwips / 1440.0 * pane->logicalDpiX();
    QTextCursor cursor(pane->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format = cursor.blockFormat();
    format.setLeftMargin(indent);
    format.setTextIndent(-indent);
    cursor.mergeBlockFormat(format);
}
} // namespace

MessagePanes::MessagePanes(QWidget* parent) : QObject(parent) {
    const int paneIds[kCount] = {Ctl::kPaneAll, Ctl::kPaneAllMasked, Ctl::kPaneMine, Ctl::kPaneMineMasked};
    for (int i = 0; i < kCount; ++i) {
        auto* pane = new QTextEdit(parent);
        pane->setObjectName(QStringLiteral("pane%1").arg(paneIds[i]));
        pane->setReadOnly(true);
        pane->setAcceptRichText(false);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->setGeometry(0, 0, 0, 0);
        ApplyHangingIndent(pane);
        m_panes[size_t(i)] = pane;
    }
}

void MessagePanes::SelectView(bool allMessages) {
    m_viewAll = allMessages;
}

void MessagePanes::ShowNumbers(bool shown) {
    m_numbersShown = shown;
}

MessagePanes::Index MessagePanes::VisiblePane() const {
    if (m_viewAll)
        return m_numbersShown ? kAll : kAllMasked;
    return m_numbersShown ? kMine : kMineMasked;
}

void MessagePanes::Layout(const QRect& area) {
    const Index visible = VisiblePane();
    for (int i = 0; i < kCount; ++i) {
        QTextEdit* pane = m_panes[size_t(i)];
        if (i == visible) {
            pane->setGeometry(area);
            pane->show();
        } else {
            // Hidden as well as sized to nothing: a pane that is not seen then costs no layout
            // work when messages go in at its top.
            pane->setGeometry(0, 0, 0, 0);
            pane->hide();
        }
    }
    m_panes[size_t(visible)]->update();
}

void MessagePanes::SetPaneFont(const QFont& font) {
    for (QTextEdit* pane : m_panes) {
        pane->document()->setDefaultFont(font);
        pane->setFont(font);
    }
}

QFont MessagePanes::PaneFont() const {
    return m_panes[kAll]->document()->defaultFont();
}

void MessagePanes::SetBackground(const QColor& colour) {
    for (QTextEdit* pane : m_panes) {
        QPalette p = pane->palette();
        p.setColor(QPalette::Base, colour);
        pane->setPalette(p);
    }
}

void MessagePanes::InsertAtTop(Index pane, QByteArrayView gbk, const QColor& colour, bool underline) {
    if (m_frozen)
        m_frozenTexts[size_t(pane)].prepend(PaneText(gbk));
    else
        InsertTextAtTop(m_panes[size_t(pane)], PaneText(gbk), colour, underline);
}

void MessagePanes::SetText(Index pane, QByteArrayView gbk, const QColor& colour) {
    Show(pane, PaneText(gbk), colour);
}

void MessagePanes::Show(Index index, const QString& text, const QColor& colour) {
    m_frozenTexts[size_t(index)] = text;
    QTextEdit* pane = m_panes[size_t(index)];
    pane->clear();
    ApplyHangingIndent(pane);
    InsertTextAtTop(pane, text, colour, false);
    pane->moveCursor(QTextCursor::Start);
}

void MessagePanes::Clear() {
    for (int i = 0; i < kCount; ++i) {
        m_panes[size_t(i)]->clear();
        ApplyHangingIndent(m_panes[size_t(i)]);
        m_frozenTexts[size_t(i)].clear();
    }
}

QString MessagePanes::Text(Index pane) const {
    return m_panes[size_t(pane)]->toPlainText();
}

void MessagePanes::Freeze() {
    if (m_frozen)
        return;
    for (int i = 0; i < kCount; ++i)
        m_frozenTexts[size_t(i)] = m_panes[size_t(i)]->toPlainText();
    m_frozen = true;
}

void MessagePanes::Unfreeze(const std::array<QColor, kCount>& colours) {
    if (!m_frozen)
        return;
    m_frozen = false;
    for (int i = 0; i < kCount; ++i)
        Show(Index(i), m_frozenTexts[size_t(i)], colours[size_t(i)]);
}

void MessagePanes::Copy() {
    QTextEdit* pane = m_panes[m_viewAll ? kAll : kMine];
    if (!pane->textCursor().hasSelection())
        pane->selectAll();
    pane->copy();
}
