// SPDX-License-Identifier: GPL-3.0-or-later
// A fuzz target without libFuzzer: runs the empty input, then every file of the folders and files
// given, through the target once each, so the test command holds every target to its checks on
// its seeds and past findings. A broken check aborts with the input's name on stderr.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
int Run(const QByteArray& input) {
    // A copy of its own, as libFuzzer gives: a target that reads past the end reads no neighbour.
    const QByteArray copy(input.constData(), input.size());
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(copy.constData()), size_t(copy.size()));
}
} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        QStringList inFolder;
        for (QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            inFolder << it.next();
        inFolder.sort();
        files << inFolder;
    }
    Run({});
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(name), qPrintable(file.errorString()));
            return 1;
        }
        std::fprintf(stderr, "%s\n", qPrintable(name));
        Run(file.readAll());
    }
    std::printf("%lld inputs and the empty one ran\n", static_cast<long long>(files.size()));
    return 0;
}
