// SPDX-License-Identifier: GPL-3.0-or-later
// addresslist.dat bytes (plain, after negation): records and fields, the filter, and adding,
// changing and removing contacts, which leave every other record's bytes as they were.
#include "FuzzSupport.h"
#include "addressbook/AddressBook.h"

#include <vector>

namespace {
// The records of the image read plainly: cut after every LF; a last piece without one is a record.
QList<QByteArray> PlainRecords(const QByteArray& image) {
    QList<QByteArray> records = image.split('\n');
    if (records.last().isEmpty())
        records.removeLast();
    return records;
}

QList<QByteArray> Texts(const AddressBook& book) {
    QList<QByteArray> texts;
    for (int n = 1; n <= book.Count(); ++n)
        texts.append(book.RecordText(n).toByteArray());
    return texts;
}

bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

AddressBook::Contact Cleaned(AddressBook::Contact contact) {
    for (QByteArray& field : contact)
        field.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return contact;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    const int which = picks.InRange(0, 40);
    const QByteArray filter = picks.Front(picks.InRange(0, 6)).toByteArray();
    const QByteArray image = picks.Rest().toByteArray();

    const AddressBook book(image);
    FUZZ_CHECK(book.Image() == image);
    const QList<QByteArray> texts = Texts(book);
    FUZZ_CHECK(texts == PlainRecords(image));

    for (int n = 1; n <= book.Count(); ++n) {
        // The fields are the record's pieces between CRs, up to the twelfth.
        const AddressBook::Contact fields = book.Fields(n);
        const QList<QByteArray> pieces = texts[n - 1].split('\r');
        for (int f = 0; f < AddressBook::kFieldCount; ++f)
            FUZZ_CHECK(fields[f] == (f < pieces.size() ? pieces[f] : QByteArray()));
        // Written again, a contact reads back as it was shown.
        const AddressBook again(AddressBook::EncodeRecord(fields));
        FUZZ_CHECK(again.Count() == 1 && again.Fields(1) == fields);
    }

    // An ASCII filter is found where the bytes hold it, and only where they hold it, case aside.
    const QList<int> found = book.Find(filter);
    FUZZ_CHECK(!filter.isEmpty() || found.size() == book.Count());
    if (IsAscii(filter)) {
        std::vector<bool> matched(size_t(book.Count()) + 1);
        for (const int n : found)
            matched[size_t(n)] = true;
        for (int n = 1; n <= book.Count(); ++n) {
            const bool match = matched[size_t(n)];
            FUZZ_CHECK(!texts[n - 1].contains(filter) || match);
            FUZZ_CHECK(!match || texts[n - 1].toLower().contains(filter.toLower()));
        }
    }

    // A contact made of the filter and a piece of the image, with its line breaks dropped.
    AddressBook::Contact contact;
    for (int f = 0; f < AddressBook::kFieldCount; ++f)
        contact[f] = f % 2 ? filter : image.mid(f * 3, 5);
    const AddressBook::Contact cleaned = Cleaned(contact);

    AddressBook added(image);
    added.Add(contact);
    FUZZ_CHECK(added.Count() == book.Count() + 1 && added.Fields(added.Count()) == cleaned);
    FUZZ_CHECK(Texts(added).first(book.Count()) == texts);
    FUZZ_CHECK(added.Image().startsWith(image));

    AddressBook changed(image);
    FUZZ_CHECK(changed.Change(which, contact) == (which >= 1 && which <= book.Count()));
    if (which >= 1 && which <= book.Count()) {
        QList<QByteArray> expected = texts;
        expected[which - 1] = AddressBook::EncodeRecord(cleaned).chopped(1);
        FUZZ_CHECK(Texts(changed) == expected && changed.Fields(which) == cleaned);
    } else {
        FUZZ_CHECK(changed.Image() == image);
    }

    AddressBook removed(image);
    FUZZ_CHECK(removed.Remove(which) == (which >= 1 && which <= book.Count()));
    QList<QByteArray> rest = texts;
    if (which >= 1 && which <= book.Count())
        rest.removeAt(which - 1);
    FUZZ_CHECK(Texts(removed) == rest);
    return 0;
}
