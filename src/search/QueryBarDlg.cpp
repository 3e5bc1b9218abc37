// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/QueryBarDlg.h"

#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/Mailboxes.h"
#include "base/MemoryRelease.h"
#include "search/ResultFontFile.h"
#include "search/SearchHistoryFile.h"
#include "store/StoreJournal.h"
#include "widgets/DialogUnits.h"
#include "widgets/HoverButton.h"
#include "widgets/MessagePane.h"
#include "widgets/ModalSeam.h"
#include "widgets/PictureIds.h"
#include "widgets/SearchingDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kHangingIndentTwips = 2000;
constexpr int kDayMaxLength = 2;
constexpr int kTwipsPerPoint = 20;

const QString kQueryText = QStringLiteral("开始查询");

// The switch button's look while phone numbers are shown (it hides them) and while they are not.
struct SwitchLook {
    int icon;
    QString text;
    QString tip;
};
const SwitchLook kHideNumbers{Pic::kHideNumbersIcon, QStringLiteral("隐藏"), QStringLiteral("隐藏电话号码")};
const SwitchLook kShowNumbers{Pic::kShowNumbersIcon, QStringLiteral("显示"), QStringLiteral("显示电话号码")};

// The results as a pane shows them: the count line, then one entry per message, each formatted
// only when the pane shows or copies it.
class ResultSource : public MessagePaneSource {
public:
    ResultSource(std::shared_ptr<const MessageQuery> result, MessageQuery::Text kind)
        : m_result(std::move(result)), m_kind(kind) {}
    qsizetype Count() const override { return m_result->Count() + 1; }
    MessagePaneEntry Entry(qsizetype index) const override {
        const QByteArray gbk = index == 0 ? m_result->CountLine() : m_result->Entry(index - 1, m_kind);
        return {Gbk::ToUnicode(gbk).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), Qt::black, false};
    }

private:
    std::shared_ptr<const MessageQuery> m_result;
    MessageQuery::Text m_kind;
};

QLabel* AddLabel(QHBoxLayout* row, const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text);
    label->setAlignment(alignment);
    row->addWidget(label);
    return label;
}

} // namespace

CQueryBarDlg::CQueryBarDlg(QWidget* parent) : CTileBkDialog(parent, Qt::Widget) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());
    SetupBackground(Pic::kQueryBarTile);
    resize(DialogUnitsSize(QFontMetrics(font()), 477, 81));

    m_controls = new QWidget(this);
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    AddLabel(row, QStringLiteral("信箱："), Qt::AlignRight | Qt::AlignVCenter);
    m_mailbox = new QComboBox;
    m_mailbox->setObjectName(QStringLiteral("combo%1").arg(kMailboxId));
    m_mailbox->addItem(QStringLiteral("所有"));
    for (int mailbox = 1; mailbox <= kMailboxCount; ++mailbox)
        m_mailbox->addItem(QString::number(mailbox));
    row->addWidget(m_mailbox);
    AddLabel(row, QStringLiteral("字符："), Qt::AlignRight | Qt::AlignVCenter);
    m_characters = new QComboBox;
    m_characters->setObjectName(QStringLiteral("combo%1").arg(kCharactersId));
    m_characters->setEditable(true);
    m_characters->setInsertPolicy(QComboBox::NoInsert); // the history decides what is listed
    m_characters->setMinimumContentsLength(16);
    // No inline completion: it would take the Enter that starts the query.
    m_characters->setCompleter(nullptr);
    row->addWidget(m_characters);
    m_day = new QLineEdit;
    m_day->setObjectName(QStringLiteral("edit%1").arg(kDayId));
    m_day->setMaxLength(kDayMaxLength);
    m_day->setFixedWidth(m_day->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8);
    row->addWidget(m_day);
    AddLabel(row, QStringLiteral("日"));
    AddLabel(row, QStringLiteral("（01－31）"));
    m_query = CHoverButton::ForDialog(kQueryText, kQueryId, Pic::kSearchIcon, kQueryText);
    // The bar is no dialog window of its own, so Qt would drop an automatic default button's
    // flag as soon as the button loses the focus, which a click followed by the query's disabling
    // always causes; a fixed default keeps Enter in the characters and the day starting a query.
    m_query->setAutoDefault(false);
    m_query->setDefault(true);
    m_switch = CHoverButton::ForDialog(kHideNumbers.text, kSwitchId, kHideNumbers.icon, kHideNumbers.tip);
    m_fontButton =
        CHoverButton::ForDialog(QStringLiteral("设置字体"), kFontId, Pic::kFontIcon, QStringLiteral("设置显示字体"));
    for (CHoverButton* button : {m_query, m_switch, m_fontButton})
        row->addWidget(button);
    row->addStretch(1);

    const int paneIds[] = {kPlainPaneId, kMaskedPaneId};
    for (int i = 0; i < 2; ++i) {
        m_panes[i] = new CMessagePane(this);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(paneIds[i]));
        m_panes[i]->SetHangingIndentTwips(kHangingIndentTwips);
    }

    connect(m_query, &QPushButton::clicked, this, &CQueryBarDlg::Query);
    connect(m_switch, &QPushButton::clicked, this, &CQueryBarDlg::SwitchPanes);
    connect(m_fontButton, &QPushButton::clicked, this, &CQueryBarDlg::ChooseFont);
    // The characters box loses the focus when it goes to anything outside the box and its list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inBox = [this](QWidget* widget) {
            return widget && (widget == m_characters || m_characters->isAncestorOf(widget) ||
                              widget->window() == m_characters->view()->window());
        };
        if (inBox(old) && !inBox(now))
            RememberString();
    });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { ShowResults(m_watcher.result()); });

    m_layoutReady = true;
    Layout();
    LoadHistory();
    LoadFont();
    m_mailbox->setCurrentIndex(0);
}

CQueryBarDlg::~CQueryBarDlg() {
    m_watcher.waitForFinished();
}

void CQueryBarDlg::SetStoreImage(StoreImage image) {
    m_image = std::move(image);
}

AtomicFile::ReadResult CQueryBarDlg::ReadStoreFiles() {
    AtomicFile::ReadResult read =
        StoreJournal::ReadStoreImage(DataDirectory::FilePath(DataFile::kMessages), StoreJournal::Access::Mapped);
    if (!read.ok())
        qCWarning(lcSearch) << "query: cannot read the store:" << read.error;
    return read;
}

bool CQueryBarDlg::IsQuerying() const {
    return !m_query->isEnabled();
}

void CQueryBarDlg::Query() {
    if (IsQuerying())
        return;
    for (CMessagePane* pane : m_panes)
        pane->Clear();
    const QueryConditions conditions{QueryConditions::MailboxChoice(Gbk::FromUnicode(m_mailbox->currentText())),
                                     Gbk::FromUnicode(m_characters->currentText()), Gbk::FromUnicode(m_day->text())};
    AtomicFile::ReadResult image = m_image ? m_image() : ReadStoreFiles();
    if (!image.ok())
        return; // the panes stay empty, as when the store cannot be opened

    m_query->setEnabled(false);
    m_notice = new CSearchingDlg(this);
    m_notice->setAttribute(Qt::WA_DeleteOnClose);
    m_notice->Create();
    // Only the matching records are kept, so the store's image is let go as soon as the search
    // is done and storing a new message never has to copy it. The search's own buffers and the
    // last query's result (let go above) are as large as the store: their pages go back to the
    // system here, or the program would keep the size of its largest result for good.
    m_watcher.setFuture(QtConcurrent::run([image = std::move(image), conditions]() mutable {
        auto result = std::make_shared<const MessageQuery>(MessageQuery::Run(*image.bytes, conditions).Compacted());
        image = {};
        MemoryRelease::ReturnFreedPages();
        return result;
    }));
}

void CQueryBarDlg::ShowResults(std::shared_ptr<const MessageQuery> result) {
    if (m_notice)
        m_notice->close();
    m_panes[0]->SetSource(std::make_shared<ResultSource>(result, MessageQuery::Text::Plain));
    m_panes[1]->SetSource(std::make_shared<ResultSource>(result, MessageQuery::Text::Masked));
    m_query->setEnabled(true);
    Q_EMIT QueryFinished();
}

void CQueryBarDlg::SwitchPanes() {
    m_phoneNumbersShown = !m_phoneNumbersShown;
    const SwitchLook& look = m_phoneNumbersShown ? kHideNumbers : kShowNumbers;
    m_switch->SetHoverIcons(look.icon, CHoverButton::kGreyIdleIcon);
    m_switch->SetTipText(look.tip);
    m_switch->setText(look.text);
    // The panes keep their texts: both always hold the last query's results.
    Layout();
}

void CQueryBarDlg::resizeEvent(QResizeEvent* event) {
    CTileBkDialog::resizeEvent(event);
    Layout();
}

void CQueryBarDlg::Layout() {
    if (!m_layoutReady)
        return;
    m_controls->setGeometry(0, 0, width(), kPaneTop);
    CMessagePane* visible = m_panes[m_phoneNumbersShown ? 0 : 1];
    CMessagePane* hidden = m_panes[m_phoneNumbersShown ? 1 : 0];
    hidden->setGeometry(0, 0, 0, 0);
    hidden->hide();
    visible->setGeometry(0, kPaneTop, width(), std::max(0, height() - kPaneTop));
    visible->show();
}

void CQueryBarDlg::LoadHistory() {
    const SearchHistoryFile::LoadResult history =
        SearchHistoryFile::Load(DataDirectory::FilePath(DataFile::kSearchHistory));
    if (!history.entries)
        return;
    for (const QByteArray& entry : *history.entries)
        m_characters->addItem(Gbk::ToUnicode(entry));
    m_characters->setCurrentIndex(-1);
}

void CQueryBarDlg::RememberString() {
    const QString text = m_characters->currentText();
    if (text.isEmpty())
        return;
    using R = SearchHistoryFile::RememberResult;
    switch (SearchHistoryFile::Remember(DataDirectory::FilePath(DataFile::kSearchHistory), Gbk::FromUnicode(text))) {
    case R::Added:
        m_characters->addItem(text);
        break;
    case R::Failed:
        // Kept in the list for this run at least.
        if (m_characters->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_characters->addItem(text);
        break;
    case R::Known:
    case R::NotStorable:
        break;
    }
}

void CQueryBarDlg::LoadFont() {
    const auto stored = ResultFontFile::Load(DataDirectory::FilePath(DataFile::kResultFont));
    if (!stored)
        return;
    m_faceField = stored->faceField;
    QFont font = m_panes[0]->font();
    font.setFamily(Gbk::ToUnicode(stored->FaceName()));
    if (stored->heightTwips > 0)
        font.setPointSizeF(qreal(stored->heightTwips) / kTwipsPerPoint);
    ApplyFont(font);
}

void CQueryBarDlg::ApplyFont(const QFont& font) {
    for (CMessagePane* pane : m_panes)
        pane->setFont(font);
}

void CQueryBarDlg::ChooseFont() {
    QFontDialog dialog(m_panes[0]->font(), this);
    dialog.setObjectName(QStringLiteral("fontDialog"));
    if (ModalSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const QFont font = dialog.currentFont();
    ApplyFont(font);
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    const ResultFontFile::ResultFont stored{qRound(points * kTwipsPerPoint),
                                            ResultFontFile::FaceField(Gbk::FromUnicode(font.family()), m_faceField)};
    if (ResultFontFile::Save(DataDirectory::FilePath(DataFile::kResultFont), stored))
        m_faceField = stored.faceField;
}
