// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// While it lives, user input to every window of the program is ignored and the busy cursor
// shows; the windows go on painting and timers go on running. For a long exchange that the
// user must not interrupt.
class InputBlocker : public QObject {
public:
    InputBlocker();
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
