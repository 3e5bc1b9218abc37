// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/ShareSettingsDlg.h"

#include "mqtt/BrokerUrl.h"
#include "widgets/DialogUnits.h"
#include "widgets/Pickers.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* RightLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* Edit(int id, const QString& placeholder = {}) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setPlaceholderText(placeholder);
    return edit;
}
} // namespace

CShareSettingsDlg::CShareSettingsDlg(QString path, const QString& status, QWidget* parent)
    : CTileBkDialog(parent), m_path(std::move(path)) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    m_feed = Edit(kFeedId, QStringLiteral("默认：%1").arg(FeedName::Default()));
    m_enabled = new QCheckBox(QStringLiteral("把收到的信息共享到代理服务器(&E)"));
    m_enabled->setObjectName(QStringLiteral("check%1").arg(kEnabledId));
    m_remote = new QCheckBox(QStringLiteral("远程接收：本机不连接信息机，显示并保存代理服务器上的共享信息(&O)"));
    m_remote->setObjectName(QStringLiteral("check%1").arg(kRemoteId));
    // One or the other: a desk shares its own receiver or takes another desk's feed.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_remote->setChecked(false);
    });
    connect(m_remote, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_enabled->setChecked(false);
        m_feed->setPlaceholderText(on ? QStringLiteral("空则接收全部共享")
                                      : QStringLiteral("默认：%1").arg(FeedName::Default()));
    });
    m_url = Edit(kUrlId, QStringLiteral("mqtt://主机:1883 或 mqtts://主机:8883"));
    m_caFile = Edit(kCaFileId, QStringLiteral("mqtts 时可选；空则用系统证书"));
    auto* browse = new QPushButton(QStringLiteral("浏览(&B)…"));
    browse->setObjectName(QStringLiteral("button%1").arg(kCaBrowseId));
    m_user = Edit(kUserId);
    m_password = Edit(kPasswordId);
    m_password->setEchoMode(QLineEdit::Password);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("static%1").arg(kMessageId));
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(fontMetrics().lineSpacing() * 3); // a failure's reason takes two lines
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* grid = new QGridLayout(this);
    auto* choices = new QVBoxLayout;
    choices->addWidget(m_enabled);
    choices->addWidget(m_remote);
    grid->addLayout(choices, 0, 0, 1, 3);
    grid->addWidget(RightLabel(QStringLiteral("代理服务器(&U)：")), 1, 0);
    grid->addWidget(m_url, 1, 1, 1, 2);
    grid->addWidget(RightLabel(QStringLiteral("共享名称(&N)：")), 2, 0);
    grid->addWidget(m_feed, 2, 1, 1, 2);
    grid->addWidget(RightLabel(QStringLiteral("CA 证书(&C)：")), 3, 0);
    grid->addWidget(m_caFile, 3, 1);
    grid->addWidget(browse, 3, 2);
    grid->addWidget(RightLabel(QStringLiteral("用户名(&R)：")), 4, 0);
    grid->addWidget(m_user, 4, 1, 1, 2);
    grid->addWidget(RightLabel(QStringLiteral("密码(&P)：")), 5, 0);
    grid->addWidget(m_password, 5, 1, 1, 2);
    grid->addWidget(m_message, 6, 0, 1, 3);
    grid->addLayout(
        MakeOkCancelRow(kOkIconId, QStringLiteral("保存共享设置"), kCancelIconId, QStringLiteral("不改变共享设置")), 7,
        0, 1, 3);
    for (int row = 1; row <= 5; ++row)
        static_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->setBuddy(grid->itemAtPosition(row, 1)->widget());
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const auto file = Pickers::OpenFile(this, QStringLiteral("证书 (*.pem *.crt);;所有文件 (*)"), {}))
            m_caFile->setText(QDir::toNativeSeparators(*file));
    });

    SetupBackground(kBitmapId);
    SetCaptionless(QStringLiteral("Pelorin软件3.1－[共享设置]"), true);
    resize(DialogUnitsSize(fontMetrics(), 260, 150).expandedTo(sizeHint()));

    const ShareSettings::LoadResult loaded = ShareSettings::Load(m_path);
    m_loadError = loaded.error;
    Show(loaded.settings);
    if (!m_loadError.isEmpty())
        Say(QStringLiteral("%1 无法读取：%2").arg(QDir::toNativeSeparators(m_path), m_loadError), true);
    else
        Say(status, false);
}

void CShareSettingsDlg::Show(const ShareSettings& s) {
    m_clientId = s.clientId;
    m_enabled->setChecked(s.enabled);
    m_remote->setChecked(s.remote);
    m_url->setText(s.url);
    m_feed->setText(s.feed);
    m_caFile->setText(s.caFile);
    m_user->setText(s.user);
    m_password->setText(s.password);
}

ShareSettings CShareSettingsDlg::Settings() const {
    ShareSettings s;
    s.enabled = m_enabled->isChecked();
    s.remote = m_remote->isChecked();
    s.clientId = m_clientId;
    s.url = m_url->text().trimmed();
    s.feed = m_feed->text().trimmed();
    s.caFile = QDir::fromNativeSeparators(m_caFile->text().trimmed());
    s.user = m_user->text();
    s.password = m_password->text();
    return s;
}

QString CShareSettingsDlg::Message() const {
    return m_message->text();
}

void CShareSettingsDlg::Say(const QString& text, bool error) {
    m_message->setText(text);
    m_message->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

void CShareSettingsDlg::accept() {
    ShareSettings s = Settings();
    if (s.enabled || s.remote || !s.url.isEmpty()) {
        const BrokerUrl::Parsed parsed = BrokerUrl::Parse(s.url);
        if (!parsed.url) {
            Say(parsed.error, true);
            m_url->setFocus();
            return;
        }
        // User and password written into the address move to their own fields, so the
        // password is kept apart from the address and never shown.
        if (!parsed.url->user.isEmpty()) {
            s.user = parsed.url->user;
            s.password = parsed.url->password;
            BrokerUrl bare = *parsed.url;
            s.url = bare.Address();
            Show(s);
        }
    }
    if (!s.feed.isEmpty() && !FeedName::IsValid(s.feed)) {
        Say(QStringLiteral("共享名称只能由字母、数字、“-”和“_”组成：%1").arg(s.feed), true);
        m_feed->setFocus();
        return;
    }
    QString error;
    if (!s.Save(m_path, &error)) {
        Say(QStringLiteral("%1 无法写入：%2").arg(QDir::toNativeSeparators(m_path), error), true);
        return;
    }
    CTileBkDialog::accept();
}
