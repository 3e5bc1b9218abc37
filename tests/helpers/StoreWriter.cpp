// Stores messages into the given data.dat until it is killed. Prints "ready" once the store
// is loaded, then one line per stored message.
#include "pipeline/MessageStore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    MessageStore store(QString::fromLocal8Bit(argv[1]));
    if (!store.PurgeOldMessages(31))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 number = 1;; ++number) {
        if (!store.StoreRecord(1, "writer", "a message written while being killed 13900001111", number, false))
            return 1;
        std::printf("%lld\n", static_cast<long long>(number));
        std::fflush(stdout);
    }
}
