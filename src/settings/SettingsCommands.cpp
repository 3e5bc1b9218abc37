// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsCommands.h"

#include "attention/MyInfoDlg.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "settings/KeepTimeDlg.h"
#include "settings/RetentionDays.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"

void BindSettingsCommands(CommandRouter& router, Settings& settings, QWidget* parent,
                          std::function<void()> wordsChanged) {
    router.Bind(Cmd::kRetention, [&settings, parent] {
        CKeepTimeDlg dialog(parent);
        dialog.SetOldValue(QString::number(settings.retentionDays));
        if (ModalSeam::Exec(dialog) != QDialog::Accepted)
            return;
        // Kept with the other settings and saved at exit.
        settings.retentionDays = RetentionDays::Parse(dialog.NewValue());
        MessageBox::Show(parent, CKeepTimeDlg::SuccessText(), QStringLiteral("恭喜"), MessageBox::Icon::Information);
    });
    router.Bind(Cmd::kMyInfo, [&settings, parent, wordsChanged = std::move(wordsChanged)] {
        CMyInfoDlg dialog(DataDirectory::FilePath(DataFile::kAttentionWords), parent);
        dialog.SetAttentionColour(settings.attentionColour);
        if (dialog.LoadList())
            ModalSeam::Exec(dialog);
        // However the dialog ended: its colour comes back, and the words it wrote take effect.
        settings.attentionColour = dialog.AttentionColour();
        wordsChanged();
    });
}
