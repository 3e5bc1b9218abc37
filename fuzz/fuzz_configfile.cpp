// SPDX-License-Identifier: GPL-3.0-or-later
// config.ini images: read, written and read again.
#include "FuzzSupport.h"
#include "base/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings first;
    ConfigFile::Parse(FuzzSupport::Bytes(data, size), first);
    FUZZ_CHECK(first.retentionDays >= 1 && first.retentionDays <= 30);
    FUZZ_CHECK(first.portName.size() == 4 && first.portName.startsWith("COM"));
    FUZZ_CHECK(first.baudRate == Settings::BaudRateFor(first.storageModel));
    FUZZ_CHECK(first.fontHeight <= 0xFFFF);

    // What was read is written in full and reads back the same.
    const QByteArray written = ConfigFile::Serialize(first);
    Settings second;
    ConfigFile::Parse(written, second);
    FUZZ_CHECK(ConfigFile::Serialize(second) == written);
    FUZZ_CHECK(second.title == first.title && second.faceName == first.faceName.left(32).leftJustified(32, '\0'));
    for (int k = 1; k <= kMailboxCount; ++k)
        FUZZ_CHECK(second.Mailbox(k).name == first.Mailbox(k).name);
    return 0;
}
