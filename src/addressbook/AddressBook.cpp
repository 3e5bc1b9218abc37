// SPDX-License-Identifier: GPL-3.0-or-later
#include "addressbook/AddressBook.h"

#include "base/NegatedFile.h"

namespace {
constexpr char kFieldEnd = '\r';
constexpr char kRecordEnd = '\n';

bool IsLeadByte(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    // The GBK lead-byte range. Such a byte starts a two-byte character whose second byte is
    // compared exactly rather than case-folded.
    return b >= 0x81 && b <= 0xFE;
}

char Lower(char byte) {
    return (byte >= 'A' && byte <= 'Z') ? char(byte - 'A' + 'a') : byte;
}

// Compares two runs of equal length character by character: a GBK lead byte and the byte after
// it form one unit compared exactly, single bytes compare with ASCII case folded.
bool EqualIgnoringCase(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n;) {
        // A lead byte in the last position has no partner inside the run, so it is compared as a
        // single byte.
        const bool doubleA = IsLeadByte(a[i]) && i + 1 < n;
        const bool doubleB = IsLeadByte(b[i]) && i + 1 < n;
        // If one side starts a two-byte unit here and the other does not, the runs cannot match.
        // For example, a lead byte against 'A' fails at once.
        if (doubleA != doubleB)
            return false;
        if (doubleA) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            i += 2;
        } else {
            if (Lower(a[i]) != Lower(b[i]))
                return false;
            ++i;
        }
    }
    return true;
}
} // namespace

AddressBook::AddressBook(QByteArray image) : m_image(std::move(image)) {
    Index();
}

// Rebuilds every span from scratch. For example, "a\nb" gives {0,2} and {2,3}, and an empty image
// gives no records. Every change to m_image must be followed by this call, or record numbers point
// at stale bytes.
void AddressBook::Index() {
    m_records.clear();
    qsizetype begin = 0;
    while (begin < m_image.size()) {
        const qsizetype lf = m_image.indexOf(kRecordEnd, begin);
        // A final record without LF runs to the end of the image, so no byte is left out of a
        // record.
        const qsizetype end = lf < 0 ? m_image.size() : lf + 1;
        m_records.append({begin, end});
        begin = end;
    }
}

qsizetype AddressBook::TextEnd(const Span& span) const {
    // Drops the trailing LF only when there is one, so an unterminated last record keeps all its
    // bytes.
    return span.end > span.begin && m_image[span.end - 1] == kRecordEnd ? span.end - 1 : span.end;
}

QByteArrayView AddressBook::RecordText(int number) const {
    if (!Valid(number))
        return {};
    const Span& span = m_records[number - 1];
    return QByteArrayView(m_image).sliced(span.begin, TextEnd(span) - span.begin);
}

AddressBook::Contact AddressBook::Fields(int number) const {
    Contact contact;
    const QByteArrayView text = RecordText(number);
    qsizetype begin = 0;
    // The test begin <= size lets a record ending in CR yield one more empty field. For example,
    // "x\r" gives "x" and "", and the remaining fields stay empty.
    for (int field = 0; field < kFieldCount && begin <= text.size(); ++field) {
        qsizetype end = text.indexOf(kFieldEnd, begin);
        if (end < 0)
            end = text.size();
        contact[field] = text.sliced(begin, end - begin).toByteArray();
        begin = end + 1;
    }
    return contact;
}

bool AddressBook::Match(QByteArrayView record, QByteArrayView filter) {
    const qsizetype n = filter.size();
    // Every byte offset is tried, including the second byte of a two-byte character. An empty
    // filter matches any record, because an empty run compares equal.
    for (qsizetype start = 0; start + n <= record.size(); ++start) {
        if (EqualIgnoringCase(record.sliced(start, n), filter))
            return true;
    }
    return false;
}

QList<int> AddressBook::Find(QByteArrayView filter) const {
    QList<int> numbers;
    for (int number = 1; number <= Count(); ++number) {
        if (filter.isEmpty() || Match(RecordText(number), filter))
            numbers.append(number);
    }
    return numbers;
}

QByteArray AddressBook::EncodeRecord(const Contact& contact) {
    QByteArray record;
    for (int field = 0; field < kFieldCount; ++field) {
        QByteArray text = contact[field];
        text.removeIf([](char c) { return c == kFieldEnd || c == kRecordEnd; });
        record += text;
        // Eleven CRs separate the fields and one LF closes the record, matching what Index and
        // Fields expect.
        record += field + 1 < kFieldCount ? kFieldEnd : kRecordEnd;
    }
    return record;
}

void AddressBook::Add(const Contact& contact) {
    // A damaged last record without its LF is closed first, so the new one stays a record of
    // its own.
    if (!m_image.isEmpty() && !m_image.endsWith(kRecordEnd))
        m_image += kRecordEnd;
    m_image += EncodeRecord(contact);
    Index();
}

bool AddressBook::Change(int number, const Contact& contact) {
    if (!Valid(number))
        return false;
    const Span span = m_records[number - 1];
    // The replaced span includes the old LF, and the new record brings its own. An unterminated
    // last record therefore comes out terminated.
    m_image.replace(span.begin, span.end - span.begin, EncodeRecord(contact));
    Index();
    return true;
}

bool AddressBook::Remove(int number) {
    if (!Valid(number))
        return false;
    const Span span = m_records[number - 1];
    m_image.remove(span.begin, span.end - span.begin);
    Index();
    return true;
}

bool AddressBook::Read(const QString& path, QString* error) {
    AtomicFile::ReadResult read = NegatedFile::Read(path);
    if (!read.ok()) {
        if (error)
            *error = read.error;
        return false;
    }
    // On failure m_image is left as it was, so the caller decides what the book holds after a
    // failed read.
    m_image = std::move(*read.bytes);
    Index();
    return true;
}

bool AddressBook::Write(const QString& path, QString* error) const {
    return NegatedFile::Write(path, m_image, error);
}
