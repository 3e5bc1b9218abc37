// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Clock.h"

namespace Clock {
namespace {
std::function<QDateTime()>& Source() {
    // Empty until a test installs one; as a function-local static it is built on first use, so it
    // exists before any caller reads it.
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

QDateTime Now() {
    const auto& source = Source();
    return source ? source() : QDateTime::currentDateTime();
}

void SetSourceForTesting(std::function<QDateTime()> source) {
    Source() = std::move(source);
}

} // namespace Clock
