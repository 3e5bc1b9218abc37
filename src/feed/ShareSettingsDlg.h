// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "feed/ShareSettings.h"
#include "widgets/TileBkDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// 共享设置: whether this desk shares its feed or, as a remote desk without a receiver, takes one
// (远程接收), and where (broker address, feed name, the CA file of a TLS broker, user and
// password). "确定" checks the address and the name and writes share.ini; what is wrong is said
// in the dialog, which stays open. The password is never shown.
class CShareSettingsDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 200;
    static constexpr int kBitmapId = 148;
    static constexpr int kOkIconId = 147;
    static constexpr int kCancelIconId = 154;
    static constexpr int kEnabledId = 1301;
    static constexpr int kUrlId = 1302;
    static constexpr int kFeedId = 1303;
    static constexpr int kCaFileId = 1304;
    static constexpr int kCaBrowseId = 1305;
    static constexpr int kUserId = 1306;
    static constexpr int kPasswordId = 1307;
    static constexpr int kMessageId = 1308;
    static constexpr int kRemoteId = 1309;

    // path: share.ini; status: how sharing stands now (the status pane's text).
    CShareSettingsDlg(QString path, const QString& status, QWidget* parent = nullptr);

    // The settings the dialog shows (as read from the file at first).
    ShareSettings Settings() const;
    // The file could not be read: said in the dialog.
    QString LoadError() const { return m_loadError; }
    // What the dialog says below the fields.
    QString Message() const;

public Q_SLOTS:
    void accept() override;

private:
    void Show(const ShareSettings& settings);
    void Say(const QString& text, bool error);

    QString m_path;
    QString m_loadError;
    QString m_clientId; // kept as it was read
    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_remote = nullptr;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_feed = nullptr;
    QLineEdit* m_caFile = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_message = nullptr;
};
