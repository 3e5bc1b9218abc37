// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Logging.h"

// Defines the logging categories the header declares, each under the pelorin prefix, so Qt's
// logging rules can switch one on alone, as with pelorin.store.debug=true.
Q_LOGGING_CATEGORY(lcApp, "pelorin.app")
Q_LOGGING_CATEGORY(lcLink, "pelorin.link")
Q_LOGGING_CATEGORY(lcPipeline, "pelorin.pipeline")
Q_LOGGING_CATEGORY(lcStore, "pelorin.store")
Q_LOGGING_CATEGORY(lcSearch, "pelorin.search")
Q_LOGGING_CATEGORY(lcSettings, "pelorin.settings")
Q_LOGGING_CATEGORY(lcAddressBook, "pelorin.addressbook")
Q_LOGGING_CATEGORY(lcTools, "pelorin.tools")
Q_LOGGING_CATEGORY(lcWidgets, "pelorin.widgets")
