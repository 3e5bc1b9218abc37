// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

// The scrolling window caption: one byte to the left per tick, a double-byte character in two
// ticks so that half of one is never shown, and a fresh text once the old one has run out.
class Marquee {
public:
    // restartText gives the text to scroll when the current one has run out. Returns the new
    // caption (GBK), or nothing when this tick leaves the caption alone.
    [[nodiscard]] std::optional<QByteArray> Tick(const std::function<QByteArray()>& restartText);

    void Reset();
    const QByteArray& Text() const { return m_text; }

    // 100 spaces, the title and the product name.
    static QByteArray TitleText(const QByteArray& title);

private:
    QByteArray m_text;
    bool m_halfCharacter = false;
};
