// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <functional>

// The one place that asks what time it is, so date rules can be tested on any day.
namespace Clock {

QDateTime Now();

// Tests replace the source of the local time; an empty function restores the system clock.
void SetSourceForTesting(std::function<QDateTime()> source);

} // namespace Clock
