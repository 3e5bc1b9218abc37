// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

// The contacts of addresslist.dat. The plain image holds one record per contact, in the order
// they were added: twelve GBK fields, each followed by CR except the last, which ends with LF.
// A contact is known by its record number, counted from 1. Every change works on the image, which
// is then written whole; bytes that are not touched stay as they were read.
class AddressBook {
public:
    static constexpr int kFieldCount = 12;
    using Contact = std::array<QByteArray, kFieldCount>;

    AddressBook() = default;
    explicit AddressBook(QByteArray image);

    const QByteArray& Image() const { return m_image; }
    int Count() const { return int(m_records.size()); }

    // The record's bytes before its LF. A damaged file may end in a record without LF; it is a
    // record all the same, so that nothing read is lost when the book is written again.
    QByteArrayView RecordText(int number) const;
    // The fields of a record; fields a damaged record lacks are empty, and bytes after the
    // twelfth field's end are not shown.
    Contact Fields(int number) const;

    // Whether the filter occurs in the record's text at any byte position, ASCII letters compared
    // without regard to case and double-byte characters as units.
    static bool Match(QByteArrayView record, QByteArrayView filter);
    // The numbers of the records that match, in file order; an empty filter takes all.
    QList<int> Find(QByteArrayView filter) const;

    // The record of a contact; CR and LF in a field are dropped so the record stays well formed.
    static QByteArray EncodeRecord(const Contact& contact);
    void Add(const Contact& contact);
    // False when there is no such record.
    bool Change(int number, const Contact& contact);
    bool Remove(int number);

    // addresslist.dat: a missing file is created empty. False (and the reason) when the file
    // cannot be read or replaced; a failed write leaves the file as it was.
    [[nodiscard]] bool Read(const QString& path, QString* error = nullptr);
    [[nodiscard]] bool Write(const QString& path, QString* error = nullptr) const;

private:
    struct Span {
        qsizetype begin; // first byte
        qsizetype end;   // one past the LF, or the image's end for an unterminated record
    };
    void Index();
    bool Valid(int number) const { return number >= 1 && number <= Count(); }
    qsizetype TextEnd(const Span& span) const;

    QByteArray m_image;
    QList<Span> m_records;
};
