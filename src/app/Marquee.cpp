// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Marquee.h"
#include "base/Version.h"

namespace {
// Any GBK lead byte starts a double-byte character.
bool IsLeadByte(char c) {
    return quint8(c) >= 0x81 && quint8(c) != 0xFF;
}
} // namespace

std::optional<QByteArray> Marquee::Tick(const std::function<QByteArray()>& restartText) {
    if (m_text.size() <= 1) {
        m_text = restartText();
        m_halfCharacter = false;
        if (m_text.isEmpty())
            return QByteArray();
    }
    if (m_halfCharacter) {
        m_text.remove(0, 1);
        m_halfCharacter = false;
        return m_text;
    }
    const char first = m_text[0];
    m_text.remove(0, 1);
    if (IsLeadByte(first)) {
        m_halfCharacter = true;
        return std::nullopt;
    }
    return m_text;
}

void Marquee::Reset() {
    m_text.clear();
    m_halfCharacter = false;
}

QByteArray Marquee::TitleText(const QByteArray& title) {
    return QByteArray(100, ' ') + title + "Pelorin" + Version::Short().toLatin1() + "\xb0\xe6"; // "版" in GBK
}
