// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attention/AudioPlayer.h"
#include "messages/AcceptedMessage.h"
#include "messages/AttentionTable.h"

#include <QString>

class QWidget;

inline constexpr int kAlertBeepHz = 1000;  // a prompting word without its own sound
inline constexpr int kOptionBeepHz = 1300; // the beep option, for a shown message that gave no alert
inline constexpr int kBeepMs = 200;

// The warning for a prompt sound file that is missing or cannot be read.
void ShowMissingSoundFile(QWidget* owner, const QString& path);

// The sounds of the message pipeline, owned by the view: the alert of a prompting attention
// word and the beep option's beep. Nothing here blocks, and a sound file that will not play
// never stops a message: the failure is dropped silently.
class AlertSound {
public:
    explicit AlertSound(QWidget* view) : m_view(view) {}

    // Stops the sound still playing, then beeps at 1000 Hz (no sound file), warns about a
    // missing sound file, or plays the word's sound file from its start.
    void Alert(const AttentionWord& word);
    void OptionBeep();
    // An accepted message's sound: its prompting word's alert, else, for a message of a shown
    // mailbox, the beep option's beep when the option is on.
    void Sound(const AcceptedMessage& message, bool beepOption);

    bool SoundPlaying() const { return m_soundPlaying; }
    const CAudioPlayer& Player() const { return m_player; }

private:
    QWidget* m_view;
    CAudioPlayer m_player;
    bool m_soundPlaying = false;
};
