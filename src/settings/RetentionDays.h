// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The number of days messages are kept, as the retention dialog takes it from the user's text.
namespace RetentionDays {

inline constexpr int kMinimum = 0;
inline constexpr int kMaximum = 30;

// The text read as a decimal number the way the C library's atol reads it: leading blanks
// skipped, an optional sign, then digits up to the first other character; no digits give 0.
// Values beyond the range of an int saturate instead of wrapping.
int Parse(QStringView text);

// The text the dialog keeps: below the range it becomes "0", above it "30"; anything else stays
// as typed (digits followed by letters pass and later read as their digits).
QString Clamp(const QString& text);

} // namespace RetentionDays
