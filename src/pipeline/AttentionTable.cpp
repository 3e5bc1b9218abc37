#include "pipeline/AttentionTable.h"

#include "base/NegatedFile.h"

namespace AttentionWordFormat {

QList<Entry> Parse(QByteArrayView plain) {
    QList<Entry> entries;
    qsizetype pos = 0;
    while (pos < plain.size()) {
        const qsizetype lf = plain.indexOf('\n', pos);
        if (lf < 0)
            break;
        const qsizetype flagCr = plain.indexOf('\r', lf + 1);
        if (flagCr < 0)
            break;
        Entry entry;
        entry.begin = lf;
        // A CR right after the LF leaves no room for a flag: an empty word without a prompt.
        const bool hasFlag = flagCr > lf + 1;
        entry.flagPos = hasFlag ? flagCr - 1 : -1;
        entry.value.word = plain.sliced(lf + 1, (hasFlag ? flagCr - 1 : flagCr) - (lf + 1)).toByteArray();
        entry.value.prompt = hasFlag && plain[flagCr - 1] == '1';
        qsizetype pathEnd = plain.indexOf('\r', flagCr + 1);
        entry.end = pathEnd < 0 ? plain.size() : pathEnd + 1;
        if (pathEnd < 0)
            pathEnd = plain.size();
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

QByteArray Encode(const AttentionWord& word) {
    QByteArray out;
    out.reserve(word.word.size() + word.soundPath.size() + 4);
    out += '\n';
    out += word.word;
    out += word.prompt ? '1' : '0';
    out += '\r';
    out += word.soundPath;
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

bool AttentionTable::Load(const QString& path) {
    const AtomicFile::ReadResult read = NegatedFile::Read(path);
    if (!read.ok())
        return false;
    m_words = AttentionWordFormat::Words(*read.bytes);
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
