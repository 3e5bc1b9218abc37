// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

// The texts a freight-board receiver carries, as GBK bytes: offers of goods and of trucks between
// real cities, the naming message of each mailbox ("######name######") and banner texts ("!!...").
class FreightTexts {
public:
    explicit FreightTexts(quint32 seed);

    QByteArray Offer();
    QByteArray Naming(int mailbox) const; // mailbox 1 to 7
    QByteArray Banner();
    QByteArray PhoneNumber(); // 7 to 12 digits, some with an area code and '-'

private:
    QRandomGenerator m_random;
};
