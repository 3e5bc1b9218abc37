// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AtomicFile.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

// The store's bytes in memory: data.dat mapped where the platform allows (read elsewhere), with
// free room in front of it. New records are written into that room just below the bytes shown so
// far, so putting a record in front moves nothing, and no byte that an earlier Share() shows ever
// changes: a reader on another thread keeps a consistent image for as long as it holds it, and
// storing a message never copies the store. The memory (and the mapping of a file that has since
// been replaced by renaming) is let go when the image and the last shared copy are gone.
//
// An image is the only writer of its memory, so it cannot be copied, only moved or shared.
class StoreImage {
public:
    StoreImage() = default;
    // Empty, with room for at least room bytes.
    explicit StoreImage(qsizetype room);
    StoreImage(StoreImage&& other) noexcept;
    StoreImage& operator=(StoreImage&& other) noexcept;
    StoreImage(const StoreImage&) = delete;
    StoreImage& operator=(const StoreImage&) = delete;
    ~StoreImage();

    // Whether the pages of a mapped file are entered at once (for a reader that will scan them all)
    // or when first touched.
    enum class Pages { Entered, OnFirstTouch };
    // The file at path with room for at least room bytes in front. Nothing, and the reason in
    // *error, when it cannot be read. A missing file fails, is created empty or reads as empty
    // (not created) as missing says.
    static std::optional<StoreImage> Open(const QString& path, qsizetype room, Pages pages,
                                          AtomicFile::MissingFile missing, QString* error);

    // The room that keeps a store of storeSize bytes from being moved for a long time: on a
    // platform that maps, address space only, which costs nothing until a record is written there.
    static qsizetype RoomFor(qint64 storeSize);

    QByteArrayView Bytes() const;
    qsizetype Size() const { return m_end - m_begin; }
    // Puts bytes in front. When the room cannot take them the image moves to new memory with
    // room again, the one time its bytes are copied.
    void Prepend(QByteArrayView bytes);
    // Keeps the first size bytes.
    void Truncate(qsizetype size);
    // The bytes for a reader on any thread: valid and unchanged for as long as the result lives.
    AtomicFile::ReadResult Share() const;

private:
    struct Region;
    StoreImage(std::shared_ptr<Region> region, qsizetype begin, qsizetype end);
    void Regrow(qsizetype needed);

    std::shared_ptr<Region> m_region;
    qsizetype m_begin = 0, m_end = 0; // the bytes shown, in the region
};
