// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainview/MailboxPanel.h"

#include "base/Gbk.h"
#include "mainview/ControlIds.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorLabel.h"
#include "widgets/Pickers.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace {
const QColor kUnusedGrey(140, 140, 140);
} // namespace

MailboxPanel::MailboxPanel(std::array<MailboxSettings, kMailboxCount>& mailboxes, QWidget* parent)
    : QObject(parent), m_mailboxes(mailboxes) {
    m_flashTimer = new QTimer(this);
    m_flashTimer->setInterval(kFlashMs);
    m_flashTimer->setSingleShot(true);
    connect(m_flashTimer, &QTimer::timeout, this, &MailboxPanel::RestoreIndicators);
    m_logo = new QLabel(parent);
    m_logo->setObjectName(QStringLiteral("logo%1").arg(Ctl::kLogo));
    m_logo->setGeometry(4, 16, 66, 36);
    m_logo->setScaledContents(true);
    m_logo->setPixmap(Pictures::Bitmap(Pic::kPanelLogo));

    const int lineIds[3] = {Ctl::kLine1, Ctl::kLine2, Ctl::kLine3};
    const QRect lineRects[3] = {QRect(4, 4, 51, 2), QRect(4, 10, 51, 2), QRect(3, 175, 72, 2)};
    for (int i = 0; i < 3; ++i) {
        m_lines[size_t(i)] = new QFrame(parent);
        m_lines[size_t(i)]->setObjectName(QStringLiteral("line%1").arg(lineIds[i]));
        m_lines[size_t(i)]->setFrameShape(QFrame::HLine);
        m_lines[size_t(i)]->setFrameShadow(QFrame::Sunken);
        m_lines[size_t(i)]->setGeometry(lineRects[i]);
    }

    m_close = new CBitmapButton(parent);
    m_close->setObjectName(QStringLiteral("button%1").arg(Ctl::kPanelClose));
    m_close->setText(QStringLiteral("X"));
    m_close->move(58, 3);
    connect(m_close, &QAbstractButton::clicked, this, &MailboxPanel::CloseRequested);

    for (int k = 1; k <= kMailboxCount; ++k) {
        const int y = 58 + (k - 1) * 33 / 2;
        auto* lamp = new CColorLabel(parent);
        lamp->setObjectName(QStringLiteral("lamp%1").arg(Ctl::LampId(k)));
        lamp->setGeometry(6, y, 13, 13);
        lamp->setAlignment(Qt::AlignCenter);
        auto* label = new CColorLabel(parent);
        label->setObjectName(QStringLiteral("label%1").arg(Ctl::LabelId(k)));
        label->setGeometry(22, y, 52, 13);
        label->setText(QStringLiteral("信箱") + QStringLiteral("一二三四五六七").at(k - 1));
        m_lamps[size_t(k - 1)] = lamp;
        m_labels[size_t(k - 1)] = label;
        connect(lamp, &CColorLabel::clicked, this, [this, k] { OnLampClicked(k); });
        connect(label, &CColorLabel::clicked, this, [this, k] { OnLabelClicked(k); });
    }

    m_viewAll = new CBitmapButton(parent);
    m_viewAll->setObjectName(QStringLiteral("button%1").arg(Ctl::kViewAll));
    m_viewAll->move(5, 181);
    m_viewMine = new CBitmapButton(parent);
    m_viewMine->setObjectName(QStringLiteral("button%1").arg(Ctl::kViewMine));
    m_viewMine->move(39, 181);
    connect(m_viewAll, &QAbstractButton::clicked, this, [this] { Q_EMIT ViewRequested(true); });
    connect(m_viewMine, &QAbstractButton::clicked, this, [this] { Q_EMIT ViewRequested(false); });
}

void MailboxPanel::LoadPictures() {
    m_indicatorImages = {Pictures::Bitmap(Pic::kLampHidden), Pictures::Bitmap(Pic::kLampShown),
                         Pictures::Bitmap(Pic::kLampFlash), Pictures::Bitmap(Pic::kLampUnused)};
    for (CColorLabel* lamp : m_lamps)
        lamp->setPixmap(m_indicatorImages[kHidden]);
    m_viewAll->LoadBitmaps(Pic::kAllPressed, Pic::kAllReleased, Pic::kAllPressed, Pic::kAllDisabled);
    m_viewMine->LoadBitmaps(Pic::kMineReleased, Pic::kMinePressed, Pic::kMineReleased, Pic::kMineDisabled);
    m_close->LoadBitmaps(Pic::kCloseUp, Pic::kCloseDown, Pic::kCloseUp, Pic::kCloseDisabled);
    for (CBitmapButton* button : {m_viewAll, m_viewMine, m_close})
        button->SizeToContent();
}

void MailboxPanel::Build() {
    for (int k = 1; k <= kMailboxCount; ++k) {
        const MailboxSettings& mailbox = Mailbox(k);
        CColorLabel* label = Label(k);
        if (!mailbox.name.isEmpty()) {
            label->setText(Gbk::ToUnicode(mailbox.name));
            label->setEnabled(true);
            label->SetLabelColor(FromColorRef(mailbox.colour));
        } else {
            label->setText(QStringLiteral("未使用"));
            label->SetLabelColor(kUnusedGrey);
            label->setEnabled(false);
        }
        ShowIndicator(k, StateOf(k));
    }
}

MailboxPanel::Indicator MailboxPanel::StateOf(int mailbox) {
    const MailboxSettings& settings = Mailbox(mailbox);
    return settings.name.isEmpty() ? kUnused : (settings.shown ? kShown : kHidden);
}

void MailboxPanel::RestoreIndicators() {
    m_flashTimer->stop();
    for (int k = 1; k <= kMailboxCount; ++k)
        ShowIndicator(k, StateOf(k));
}

void MailboxPanel::ShowIndicator(int mailbox, Indicator indicator) {
    // A lamp that already shows the picture is left alone: restoring them after a flash then
    // paints only the one that flashed.
    const QPixmap& image = m_indicatorImages[indicator];
    if (Lamp(mailbox)->pixmap().cacheKey() != image.cacheKey())
        Lamp(mailbox)->setPixmap(image);
}

void MailboxPanel::Flash(int mailbox) {
    ShowIndicator(mailbox, kFlash);
    m_flashTimer->start();
}

void MailboxPanel::ShowNamed(int mailbox) {
    CColorLabel* label = Label(mailbox);
    label->setEnabled(true);
    label->setVisible(m_shown);
    label->SetLabelColor(FromColorRef(Mailbox(mailbox).colour));
    label->setText(Gbk::ToUnicode(Mailbox(mailbox).name));
}

void MailboxPanel::SetShown(bool shown) {
    QList<QWidget*> controls = {m_close, m_logo, m_viewAll, m_viewMine};
    for (QFrame* line : m_lines)
        controls.append(line);
    for (int k = 1; k <= kMailboxCount; ++k)
        controls << Label(k) << Lamp(k);
    for (QWidget* control : controls)
        control->setVisible(shown);
    m_shown = shown;
}

void MailboxPanel::ShowViewSelected(bool allMessages) {
    if (allMessages) {
        m_viewAll->LoadBitmaps(Pic::kAllPressed, Pic::kAllPressed, Pic::kAllPressed, Pic::kAllDisabled);
        m_viewMine->LoadBitmaps(Pic::kMineReleased, Pic::kMinePressed, Pic::kMineReleased, Pic::kMineDisabled);
    } else {
        m_viewAll->LoadBitmaps(Pic::kAllReleased, Pic::kAllPressed, Pic::kAllReleased, Pic::kAllDisabled);
        m_viewMine->LoadBitmaps(Pic::kMinePressed, Pic::kMinePressed, Pic::kMinePressed, Pic::kMineDisabled);
    }
}

void MailboxPanel::OnLampClicked(int mailbox) {
    MailboxSettings& settings = Mailbox(mailbox);
    if (settings.name.isEmpty()) {
        ShowIndicator(mailbox, kUnused);
        settings.shown = false;
        return;
    }
    settings.shown = !settings.shown;
    ShowIndicator(mailbox, StateOf(mailbox));
    Q_EMIT MailboxShownChanged(mailbox);
}

void MailboxPanel::OnLabelClicked(int mailbox) {
    MailboxSettings& settings = Mailbox(mailbox);
    if (settings.name.isEmpty())
        return;
    if (const auto colour = Pickers::Color(nullptr, Qt::black))
        settings.colour = ToColorRef(*colour);
    Label(mailbox)->SetLabelColor(FromColorRef(settings.colour));
}
