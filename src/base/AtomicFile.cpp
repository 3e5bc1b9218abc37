// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/AtomicFile.h"
#include "base/SecretFile.h"

#include <QFile>
#include <QSaveFile>

namespace AtomicFile {

ReadResult ReadAll(const QString& path, MissingFile missing) {
    ReadResult result;
    QFile file(path);
    if (!file.exists() && missing == MissingFile::CreateEmpty) {
        if (!file.open(QIODevice::WriteOnly)) {
            result.error = file.errorString();
            return result;
        }
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (missing == MissingFile::ReadEmpty && !file.exists())
            result.bytes = QByteArray();
        else
            result.error = file.errorString();
        return result;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

namespace {
bool WriteWith(const QString& path, const std::function<void(const Sink&)>& produce, QString* error,
               std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        file.cancelWriting();
        return false;
    };
    // Unbuffered, so that a failing write is seen here and not lost in a flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (permissions && !file.setPermissions(*permissions))
        return fail(file.errorString());
    bool failed = false;
    produce([&](QByteArrayView bytes) {
        qint64 done = 0;
        while (!failed && done < bytes.size()) {
            const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
            failed = n <= 0;
            done += n;
        }
    });
    if (failed)
        return fail(file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::function<void(const Sink&)> Whole(QByteArrayView bytes) {
    return [bytes](const Sink& sink) { sink(bytes); };
}
} // namespace

bool WriteStreamed(const QString& path, const std::function<void(const Sink&)>& produce, QString* error) {
    return WriteWith(path, produce, error, std::nullopt);
}

bool Write(const QString& path, QByteArrayView bytes, QString* error) {
    return WriteWith(path, Whole(bytes), error, std::nullopt);
}

bool WriteOwnerOnly(const QString& path, QByteArrayView bytes, QString* error) {
    return WriteWith(path, Whole(bytes), error, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace AtomicFile
