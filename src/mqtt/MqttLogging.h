// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The broker transport's diagnostics ("pelorin.mqtt").
Q_DECLARE_LOGGING_CATEGORY(lcMqtt)
