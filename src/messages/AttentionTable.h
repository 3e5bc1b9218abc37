// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One attention word: the text looked for in messages, whether a match sounds a prompt, and
// the WAV file of that prompt (empty: the standard beep).
struct AttentionWord {
    QByteArray word; // GBK
    bool prompt = false;
    QByteArray soundPath; // GBK (the local code page); empty: the standard sound

    bool operator==(const AttentionWord&) const = default;
};

// The entry format of attentionword.dat (plain bytes, before negation): LF, the word, the
// prompt flag '1' or '0', CR, the sound path, CR. The attention table and the word-list dialog
// both read and write entries through here.
namespace AttentionWordFormat {

struct Entry {
    AttentionWord value;
    qsizetype begin = 0;    // position of the entry's LF in the plain bytes
    qsizetype flagPos = -1; // position of the prompt flag byte; -1 when the entry has none
    qsizetype end = 0;      // one past the entry's closing CR (or the end of the data when cut)
};

// Finds an LF; the word runs up to the byte just before the next CR, which is the prompt flag
// (only '1' means true); the sound path runs from after that CR to the next CR. An entry whose
// sound path is cut by the end of the data ends there; one without a CR after its LF is not an
// entry. A damaged file reads as Encode would write it: of two LFs before a CR the later begins
// the entry, and an LF in the sound path ends it and begins the next; no word or path holds a
// line break.
QList<Entry> Parse(QByteArrayView plain);
QList<AttentionWord> Words(QByteArrayView plain);

// CR and LF delimit the entries, so a word or path cannot hold them: they are left out.
QByteArray WithoutLineBreaks(QByteArrayView text);

QByteArray Encode(const AttentionWord& word); // one entry, plain bytes (line breaks left out)
QByteArray Encode(const QList<AttentionWord>& words);

} // namespace AttentionWordFormat

// attentionword.dat as its bytes stand: read whole, edited entry by entry in place and rewritten
// whole after every change. The word-list dialog edits the list through it; the attention table
// reads through it.
class AttentionWordFile {
public:
    explicit AttentionWordFile(QString path) : m_path(std::move(path)) {}

    const QString& Path() const { return m_path; }
    // Reads the whole file; a missing file is created empty. On failure the image stays as it
    // was and false is returned.
    [[nodiscard]] bool Read();
    const QByteArray& Image() const { return m_plain; } // plain bytes, in file order
    QList<AttentionWordFormat::Entry> Entries() const { return AttentionWordFormat::Parse(m_plain); }

    enum class Outcome { Written, NotFound, WriteFailed };
    struct Change {
        Outcome outcome = Outcome::NotFound;
        qsizetype entry = -1; // index of the entry changed, in file order
    };
    // Each change edits the image and rewrites the file. A failed write keeps the change in the
    // image, so the next successful write carries it.
    Change Append(const AttentionWord& word);
    // Drops every entry with this word; the others stay byte for byte.
    Change RemoveWord(QByteArrayView word);
    // The first entry with this word gets the prompt flag, or the sound path.
    Change SetPrompt(QByteArrayView word, bool prompt);
    Change SetSound(QByteArrayView word, QByteArrayView soundPath);
    // Writes the image as it stands.
    Change Rewrite();
    const QString& LastError() const { return m_error; }

private:
    qsizetype Find(QByteArrayView word) const;
    Change Write(qsizetype entry);

    QString m_path;
    QByteArray m_plain;
    QString m_error;
};

// The attention words in use, loaded from attentionword.dat, and the check of a message text.
class AttentionTable {
public:
    // The message for a word file that cannot be opened or read.
    static QString OpenErrorText();

    // Replaces the table with the file's words (a missing file is created empty). On failure
    // the table stays as it was and false is returned: show OpenErrorText().
    [[nodiscard]] bool Load(const QString& path);
    void SetWords(QList<AttentionWord> words) { m_words = std::move(words); }
    const QList<AttentionWord>& Words() const { return m_words; }

    struct Check {
        bool matched = false; // some word occurs in the text
        bool alerted = false; // a prompting word occurs: alertWord must be sounded
        AttentionWord alertWord;
    };
    // Byte-wise search in table order: every word found sets matched; the first prompting word
    // found alerts and ends the scan.
    Check CheckAttentionWords(QByteArrayView recordText) const;

private:
    QList<AttentionWord> m_words;
};
