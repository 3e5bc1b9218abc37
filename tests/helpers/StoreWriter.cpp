// SPDX-License-Identifier: GPL-3.0-or-later
// Stores messages into the given data.dat until it is killed. Prints "ready" once the store
// is loaded, then the number of each message once it is safe on disk.
//   pelorin-store-writer DATA.DAT            each message is written into data.dat before the next
//   pelorin-store-writer DATA.DAT --journal  messages are journaled as they come and data.dat is
//                                             rewritten every few milliseconds
#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool journal = argc > 2 && QByteArrayView(argv[2]) == "--journal";
    StoreWriter::Timing timing;
    if (journal) {
        timing.rewriteInterval = std::chrono::milliseconds(40);
        timing.quietDelay = std::chrono::milliseconds(5);
    }
    MessageStore store(QString::fromLocal8Bit(argv[1]), timing);
    if (!store.PurgeOldMessages(31))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    quint64 reported = 0;
    for (qint64 number = 1;; ++number) {
        store.StoreRecord(1, "writer", "a message written while being killed 13900001111", number, false);
        if (!journal && !store.Flush())
            return 1;
        if (journal)
            QThread::msleep(1); // a fast line: about a thousand messages a second
        for (const quint64 safe = store.SafeCount(); reported < safe; ++reported)
            std::printf("%llu\n", static_cast<unsigned long long>(reported + 1));
        std::fflush(stdout);
    }
}
