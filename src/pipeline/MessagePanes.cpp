#include "pipeline/MessagePanes.h"

#include "base/Gbk.h"
#include "pipeline/ControlIds.h"
#include "widgets/MessagePane.h"

#include <vector>

namespace {
constexpr int kHangingIndentTwips = 2000;

// A pane's text breaks lines with "\n"; a lone CR breaks a line as well, as in a text control.
QString PaneText(QByteArrayView gbk) {
    QString text = Gbk::ToUnicode(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::deque<QString> EntryTexts(const CMessagePane& pane) {
    std::deque<QString> texts;
    for (qsizetype i = 0; i < pane.Count(); ++i)
        texts.push_back(pane.Entry(i).text);
    return texts;
}
} // namespace

MessagePanes::MessagePanes(QWidget* parent) : QObject(parent) {
    const int paneIds[kCount] = {Ctl::kPaneAll, Ctl::kPaneAllMasked, Ctl::kPaneMine, Ctl::kPaneMineMasked};
    for (int i = 0; i < kCount; ++i) {
        auto* pane = new CMessagePane(parent);
        pane->setObjectName(QStringLiteral("pane%1").arg(paneIds[i]));
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->SetHangingIndentTwips(kHangingIndentTwips);
        pane->setGeometry(0, 0, 0, 0);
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
        CMessagePane* pane = m_panes[size_t(i)];
        if (i == visible) {
            pane->setGeometry(area);
            pane->show();
        } else {
            pane->setGeometry(0, 0, 0, 0);
            pane->hide();
        }
    }
    m_panes[size_t(visible)]->viewport()->update();
}

void MessagePanes::SetPaneFont(const QFont& font) {
    for (CMessagePane* pane : m_panes)
        pane->setFont(font);
}

QFont MessagePanes::PaneFont() const {
    return m_panes[kAll]->font();
}

void MessagePanes::SetBackground(const QColor& colour) {
    for (CMessagePane* pane : m_panes) {
        QPalette p = pane->palette();
        p.setColor(QPalette::Base, colour);
        pane->setPalette(p);
    }
}

void MessagePanes::InsertAtTop(Index pane, QByteArrayView gbk, const QColor& colour, bool underline) {
    if (m_frozen)
        m_frozenTexts[size_t(pane)].push_front(PaneText(gbk));
    else
        m_panes[size_t(pane)]->InsertAtTop({PaneText(gbk), colour, underline});
}

void MessagePanes::SetText(Index pane, QByteArrayView gbk, const QColor& colour) {
    CMessagePane* widget = m_panes[size_t(pane)];
    widget->SetText(PaneText(gbk), colour);
    if (m_frozen)
        m_frozenTexts[size_t(pane)] = EntryTexts(*widget);
}

void MessagePanes::Clear() {
    for (int i = 0; i < kCount; ++i) {
        m_panes[size_t(i)]->Clear();
        m_frozenTexts[size_t(i)].clear();
    }
}

QString MessagePanes::Text(Index pane) const {
    return m_panes[size_t(pane)]->Text();
}

void MessagePanes::Freeze() {
    if (m_frozen)
        return;
    for (int i = 0; i < kCount; ++i)
        m_frozenTexts[size_t(i)] = EntryTexts(*m_panes[size_t(i)]);
    m_frozen = true;
}

void MessagePanes::Unfreeze(const std::array<QColor, kCount>& colours) {
    if (!m_frozen)
        return;
    m_frozen = false;
    for (int i = 0; i < kCount; ++i) {
        std::vector<MessagePaneEntry> entries;
        entries.reserve(m_frozenTexts[size_t(i)].size());
        for (QString& text : m_frozenTexts[size_t(i)])
            entries.push_back({std::move(text), colours[size_t(i)], false});
        m_frozenTexts[size_t(i)].clear();
        m_panes[size_t(i)]->SetEntries(std::move(entries));
    }
}

void MessagePanes::Copy() {
    CMessagePane* pane = m_panes[m_viewAll ? kAll : kMine];
    if (!pane->HasSelection())
        pane->SelectAll();
    pane->Copy();
}
