// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/AttentionTable.h"

#include "base/Logging.h"
#include "base/NegatedFile.h"

namespace AttentionWordFormat {

QList<Entry> Parse(QByteArrayView plain) {
    QList<Entry> entries;
    qsizetype pos = 0;
    while (pos < plain.size()) {
        qsizetype lf = plain.indexOf('\n', pos);
        if (lf < 0)
            break;
        const qsizetype flagCr = plain.indexOf('\r', lf + 1);
        if (flagCr < 0)
            break;
        // A second LF before the CR means the entry it began was cut short: the later one counts,
        // so no word holds a line break and a rewrite keeps every word as read.
        lf += plain.sliced(lf, flagCr - lf).lastIndexOf('\n');
        Entry entry;
        entry.begin = lf;
        // A CR right after the LF leaves no room for a flag: an empty word without a prompt.
        const bool hasFlag = flagCr > lf + 1;
        entry.flagPos = hasFlag ? flagCr - 1 : -1;
        entry.value.word = plain.sliced(lf + 1, (hasFlag ? flagCr - 1 : flagCr) - (lf + 1)).toByteArray();
        entry.value.prompt = hasFlag && plain[flagCr - 1] == '1';
        // The sound path ends at the next CR; an LF before it begins the next entry and leaves
        // this one cut there, as the end of the data does.
        qsizetype pathEnd = flagCr + 1;
        while (pathEnd < plain.size() && plain[pathEnd] != '\r' && plain[pathEnd] != '\n')
            ++pathEnd;
        entry.end = pathEnd < plain.size() && plain[pathEnd] == '\r' ? pathEnd + 1 : pathEnd;
        entry.value.soundPath = plain.sliced(flagCr + 1, pathEnd - (flagCr + 1)).toByteArray();
        entries.append(std::move(entry));
        pos = entries.last().end;
    }
    return entries;
}

QList<AttentionWord> Words(QByteArrayView plain) {
    QList<AttentionWord> words;
    for (Entry& entry : Parse(plain))
        words.append(std::move(entry.value));
    return words;
}

QByteArray WithoutLineBreaks(QByteArrayView text) {
    QByteArray out = text.toByteArray();
    out.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return out;
}

QByteArray Encode(const AttentionWord& word) {
    QByteArray out;
    out.reserve(word.word.size() + word.soundPath.size() + 4);
    out += '\n';
    out += WithoutLineBreaks(word.word);
    out += word.prompt ? '1' : '0';
    out += '\r';
    out += WithoutLineBreaks(word.soundPath);
    out += '\r';
    return out;
}

QByteArray Encode(const QList<AttentionWord>& words) {
    QByteArray out;
    for (const AttentionWord& word : words)
        out += Encode(word);
    return out;
}

} // namespace AttentionWordFormat

QString AttentionTable::OpenErrorText() {
    return QStringLiteral("无法打开“我的信息”配置文件，请确认没有其它软件在使用它！");
}

bool AttentionWordFile::Read() {
    AtomicFile::ReadResult read = NegatedFile::Read(m_path);
    if (!read.ok()) {
        m_error = read.error;
        qCWarning(lcPipeline) << "cannot read" << m_path << read.error;
        return false;
    }
    m_plain = std::move(*read.bytes);
    return true;
}

qsizetype AttentionWordFile::Find(QByteArrayView word) const {
    const QList<AttentionWordFormat::Entry> entries = Entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].value.word == word)
            return i;
    }
    return -1;
}

AttentionWordFile::Change AttentionWordFile::Write(qsizetype entry) {
    if (NegatedFile::Write(m_path, m_plain, &m_error))
        return {Outcome::Written, entry};
    qCWarning(lcPipeline) << "cannot write" << m_path << m_error;
    return {Outcome::WriteFailed, entry};
}

AttentionWordFile::Change AttentionWordFile::Append(const AttentionWord& word) {
    const qsizetype index = Entries().size();
    m_plain += AttentionWordFormat::Encode(word);
    return Write(index);
}

AttentionWordFile::Change AttentionWordFile::RemoveWord(QByteArrayView word) {
    QByteArray kept;
    for (const AttentionWordFormat::Entry& entry : Entries()) {
        if (entry.value.word != word)
            kept += QByteArrayView(m_plain).sliced(entry.begin, entry.end - entry.begin);
    }
    m_plain = std::move(kept);
    return Write(-1);
}

AttentionWordFile::Change AttentionWordFile::SetPrompt(QByteArrayView word, bool prompt) {
    const qsizetype index = Find(word);
    if (index < 0)
        return {};
    const AttentionWordFormat::Entry entry = Entries().at(index);
    if (entry.flagPos < 0) // an empty word written without a flag: the flag goes in front of its CR
        m_plain.insert(entry.begin + 1, prompt ? '1' : '0');
    else
        m_plain[entry.flagPos] = prompt ? '1' : '0';
    return Write(index);
}

AttentionWordFile::Change AttentionWordFile::SetSound(QByteArrayView word, QByteArrayView soundPath) {
    const qsizetype index = Find(word);
    if (index < 0)
        return {};
    const AttentionWordFormat::Entry entry = Entries().at(index);
    // The entry keeps its LF, word, flag and CR; the path and the closing CR are written anew.
    const qsizetype pathStart = m_plain.indexOf('\r', entry.begin + 1) + 1;
    m_plain.replace(pathStart, entry.end - pathStart, AttentionWordFormat::WithoutLineBreaks(soundPath) + '\r');
    return Write(index);
}

AttentionWordFile::Change AttentionWordFile::Rewrite() {
    return Write(-1);
}

bool AttentionTable::Load(const QString& path) {
    AttentionWordFile file(path);
    if (!file.Read())
        return false;
    m_words = AttentionWordFormat::Words(file.Image());
    return true;
}

AttentionTable::Check AttentionTable::CheckAttentionWords(QByteArrayView recordText) const {
    Check check;
    for (const AttentionWord& word : m_words) {
        // An empty word would be found in every message; the list never holds one on purpose.
        if (word.word.isEmpty() || !recordText.contains(word.word))
            continue;
        check.matched = true;
        if (word.prompt) {
            check.alerted = true;
            check.alertWord = word;
            break;
        }
    }
    return check;
}
