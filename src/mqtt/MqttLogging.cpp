// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttLogging.h"

Q_LOGGING_CATEGORY(lcMqtt, "pelorin.mqtt")
