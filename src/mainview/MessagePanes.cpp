// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainview/MessagePanes.h"

#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "mainview/ControlIds.h"
#include "messages/AcceptedMessage.h"
#include "widgets/MessagePane.h"

#include <memory>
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

// Where the text after the first empty line at or after `from` starts, or the end. Line feeds are
// few and found fast, so the search goes from one to the next.
qsizetype AfterEmptyLine(QByteArrayView text, qsizetype from) {
    for (qsizetype lf = text.indexOf('\n', from + 3); lf >= 0; lf = text.indexOf('\n', lf + 1)) {
        if (text.sliced(lf - 3, 4) == "\r\n\r\n")
            return lf + 1;
    }
    return text.size();
}

// Messages as GBK pane text, cut after each empty line and decoded only when they are shown or
// copied: setting a pane costs one scan of the bytes however many messages they hold. CR and LF
// are never the second byte of a GBK character, so the bytes can be cut where they stand.
class PaneTextSource final : public MessagePaneSource {
public:
    PaneTextSource(const QByteArray& gbk, const QColor& colour) : m_gbk(gbk), m_colour(colour) {
        for (qsizetype from = 0; from < m_gbk.size(); from = AfterEmptyLine(m_gbk, from))
            m_starts.push_back(from);
        m_starts.push_back(m_gbk.size());
    }
    qsizetype Count() const override { return qsizetype(m_starts.size()) - 1; }
    MessagePaneEntry Entry(qsizetype index) const override {
        const qsizetype from = m_starts[size_t(index)];
        return {PaneText(QByteArrayView(m_gbk).sliced(from, m_starts[size_t(index) + 1] - from)), m_colour, false};
    }

private:
    QByteArray m_gbk;
    QColor m_colour;
    std::vector<qsizetype> m_starts; // where each message starts, and the end
};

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

void MessagePanes::InsertMessage(const AcceptedMessage& message, const QColor& colour) {
    if (!message.shown)
        return;
    const QByteArray head = PaddedNumber(message.number, 4) + "  " + PaddedRight(message.label, 9);
    const QByteArray time = " " + message.time.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() + "\r\n\r\n";
    const QByteArray plain = head + message.text + time;
    const QByteArray masked = head + message.maskedText + time;
    InsertAtTop(kAll, plain, colour, message.attention);
    InsertAtTop(kAllMasked, masked, colour, message.attention);
    if (!message.attention)
        return;
    InsertAtTop(kMine, plain, colour, true);
    InsertAtTop(kMineMasked, masked, colour, true);
}

void MessagePanes::SetText(Index pane, const QByteArray& gbk, const QColor& colour) {
    CMessagePane* widget = m_panes[size_t(pane)];
    widget->SetSource(std::make_shared<PaneTextSource>(gbk, colour));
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
