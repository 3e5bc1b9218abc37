// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreImage.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

// One block of memory: the room, then the bytes of the file, each starting on a page.
struct StoreImage::Region {
    char* data = nullptr;
    qsizetype size = 0;
    qsizetype fileAt = 0; // where the file's bytes begin
    int guardSlot = -1;   // mapped: its slot among the guarded mappings

    Region(qsizetype room, qsizetype fileBytes);
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
};

namespace {

#if defined(Q_OS_UNIX)
qsizetype PageSize() {
    static const qsizetype size = qsizetype(::sysconf(_SC_PAGESIZE));
    return size;
}

// Fresh memory that costs address space only until it is written.
void* Reserve(void* at, qsizetype size) {
    const int fixed = at ? MAP_FIXED : 0;
    void* const p =
        ::mmap(at, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | fixed, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
#else
qsizetype PageSize() {
    return 1;
}
#endif

#if defined(Q_OS_UNIX)
// A mapped file that another program cuts short in place (Pelorin replaces its files by
// renaming them, but `cp backup data.dat` truncates and writes) takes its pages away: reading
// there would end the program with SIGBUS. The handler below puts zero pages in their place
// instead: what was cut reads as bytes that form no record, and the store reads the file again
// once it sees it changed. The mappings it may mend are listed here, lock-free, for the handler.
struct GuardedSpan {
    std::atomic<quintptr> begin{0}, end{0}; // begin 0: a free slot
};
std::array<GuardedSpan, 256> g_guarded;
struct sigaction g_earlierBusHandler;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<quintptr>(info->si_addr);
    for (const GuardedSpan& span : g_guarded) {
        const quintptr begin = span.begin.load(std::memory_order_acquire);
        const quintptr end = span.end.load(std::memory_order_acquire);
        if (begin <= at && at < end) {
            const quintptr page = at & ~quintptr(PageSize() - 1);
            if (::mmap(reinterpret_cast<void*>(page), size_t(end - page), PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
                return; // the read is repeated and finds zeros
        }
    }
    // Not a mapping of ours: as if this handler were not there.
    if (g_earlierBusHandler.sa_flags & SA_SIGINFO) {
        g_earlierBusHandler.sa_sigaction(signal, info, context);
    } else if (g_earlierBusHandler.sa_handler != SIG_DFL && g_earlierBusHandler.sa_handler != SIG_IGN) {
        g_earlierBusHandler.sa_handler(signal);
    } else {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr); // the fault comes again and ends the program
    }
}

// The slot that guards [begin, end), or -1 when every slot is taken (the span is then unguarded).
int Guard(const char* begin, qsizetype size) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_earlierBusHandler);
    });
    for (int i = 0; i < int(g_guarded.size()); ++i) {
        quintptr free = 0;
        if (g_guarded[i].begin.compare_exchange_strong(free, reinterpret_cast<quintptr>(begin))) {
            g_guarded[i].end.store(reinterpret_cast<quintptr>(begin) + quintptr(size), std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void Unguard(int slot) {
    if (slot < 0)
        return;
    g_guarded[slot].end.store(0, std::memory_order_release);
    g_guarded[slot].begin.store(0, std::memory_order_release);
}
#endif

qsizetype RoundUp(qsizetype bytes) {
    const qsizetype page = PageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

StoreImage::Region::Region(qsizetype room, qsizetype fileBytes)
    : size(RoundUp(room) + RoundUp(fileBytes)), fileAt(RoundUp(room)) {
    if (size == 0)
        return;
#if defined(Q_OS_UNIX)
    data = static_cast<char*>(Reserve(nullptr, size));
#else
    data = new (std::nothrow) char[size_t(size)];
#endif
    if (!data)
        throw std::bad_alloc();
}

StoreImage::Region::~Region() {
#if defined(Q_OS_UNIX)
    Unguard(guardSlot);
    if (data)
        ::munmap(data, size_t(size));
#else
    delete[] data;
#endif
}

StoreImage::StoreImage(qsizetype room) {
    if (room > 0) {
        m_region = std::make_shared<Region>(room, 0);
        m_begin = m_end = m_region->fileAt;
    }
}

StoreImage::StoreImage(std::shared_ptr<Region> region, qsizetype begin, qsizetype end)
    : m_region(std::move(region)), m_begin(begin), m_end(end) {}

StoreImage::StoreImage(StoreImage&& other) noexcept
    : m_region(std::move(other.m_region)), m_begin(std::exchange(other.m_begin, 0)),
      m_end(std::exchange(other.m_end, 0)) {}

StoreImage& StoreImage::operator=(StoreImage&& other) noexcept {
    m_region = std::move(other.m_region);
    m_begin = std::exchange(other.m_begin, 0);
    m_end = std::exchange(other.m_end, 0);
    return *this;
}

StoreImage::~StoreImage() = default;

qsizetype StoreImage::RoomFor(qint64 storeSize) {
#if defined(Q_OS_UNIX)
    // Far more than the messages that arrive between two rewrites of data.dat, after which the
    // store takes the new file as its image.
    Q_UNUSED(storeSize);
    return 64 * 1024 * 1024;
#else
    // Real memory: the messages of a day or two; a small store is moved quickly and gets less.
    return qsizetype(std::clamp<qint64>(storeSize / 8, 64 * 1024, 4 * 1024 * 1024));
#endif
}

std::optional<StoreImage> StoreImage::Open(const QString& path, qsizetype room, Pages pages,
                                           AtomicFile::MissingFile missing, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.exists() && missing == AtomicFile::MissingFile::CreateEmpty) {
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (missing == AtomicFile::MissingFile::ReadEmpty && !file.exists())
            return StoreImage(room);
        return fail(file.errorString());
    }
    const qint64 size = file.size();
    auto region = std::make_shared<Region>(room, qsizetype(size));
    char* const at = region->data + region->fileAt;
    bool mapped = false;
#if defined(Q_OS_UNIX)
    if (size > 0) {
        // Private and read-only: the pages are the page cache's, shared, never copied.
        const int populate = pages == Pages::Entered ? MAP_POPULATE : 0;
        mapped =
            ::mmap(at, size_t(size), PROT_READ, MAP_PRIVATE | MAP_FIXED | populate, file.handle(), 0) != MAP_FAILED;
        if (mapped)
            region->guardSlot = Guard(at, RoundUp(size));
        // A failed mapping may have taken the reserved memory from there: reserve it again and read.
        if (!mapped && !Reserve(at, RoundUp(size)))
            return fail(qt_error_string(errno));
    }
#else
    Q_UNUSED(pages);
#endif
    if (!mapped) {
        qint64 done = 0;
        while (done < size) {
            const qint64 n = file.read(at + done, size - done);
            if (n <= 0)
                return fail(n < 0 ? file.errorString()
                                  : QStringLiteral("%1 became shorter while it was read").arg(path));
            done += n;
        }
    }
    const qsizetype begin = region->fileAt;
    return StoreImage(std::move(region), begin, begin + qsizetype(size));
}

QByteArrayView StoreImage::Bytes() const {
    return m_region ? QByteArrayView(m_region->data + m_begin, Size()) : QByteArrayView();
}

void StoreImage::Prepend(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (bytes.size() > m_begin || !m_region)
        Regrow(bytes.size());
    m_begin -= bytes.size();
    std::memcpy(m_region->data + m_begin, bytes.data(), size_t(bytes.size()));
}

void StoreImage::Regrow(qsizetype needed) {
    auto region = std::make_shared<Region>(RoomFor(Size()) + needed, Size());
    const QByteArrayView bytes = Bytes();
    if (!bytes.isEmpty())
        std::memcpy(region->data + region->fileAt, bytes.data(), size_t(bytes.size()));
    m_begin = region->fileAt;
    m_end = m_begin + bytes.size();
    m_region = std::move(region);
}

void StoreImage::Truncate(qsizetype size) {
    m_end = m_begin + std::clamp<qsizetype>(size, 0, Size());
}

AtomicFile::ReadResult StoreImage::Share() const {
    AtomicFile::ReadResult shared;
    const QByteArrayView bytes = Bytes();
    shared.bytes = bytes.isEmpty() ? QByteArray() : QByteArray::fromRawData(bytes.data(), bytes.size());
    shared.mapping = m_region;
    return shared;
}
