// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/AlertSound.h"

#include "attention/PcmOutput.h"
#include "base/Gbk.h"
#include "widgets/MessageBox.h"

#include <QFile>

void ShowMissingSoundFile(QWidget* owner, const QString& path) {
    MessageBox::Show(owner, QStringLiteral("无法找到声音提示文件“") + path + QStringLiteral("”！"),
                     QStringLiteral("错误"), MessageBox::Icon::Warning);
}

void AlertSound::Alert(const AttentionWord& word) {
    if (m_soundPlaying) {
        m_player.Close();
        m_soundPlaying = false;
    }
    if (word.soundPath.isEmpty()) {
        Beep(kAlertBeepHz, kBeepMs);
        return;
    }
    const QString path = Gbk::ToUnicode(word.soundPath);
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) {
        ShowMissingSoundFile(m_view, path);
        return;
    }
    try {
        m_player.Open(CAudioPlayer::kWave, path, m_view);
        m_player.SetTimeFormat(CAudioPlayer::kMilliseconds);
        m_player.Play(0, 0, 0);
        m_soundPlaying = true;
    } catch (const CAudioException&) {
        // A file that is there but will not play: no sound, the message goes on as alerted.
    }
}

void AlertSound::OptionBeep() {
    Beep(kOptionBeepHz, kBeepMs);
}

void AlertSound::Sound(const AcceptedMessage& message, bool beepOption) {
    if (message.alert)
        Alert(*message.alert);
    else if (message.shown && beepOption)
        OptionBeep();
}
