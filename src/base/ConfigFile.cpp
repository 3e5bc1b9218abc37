// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ConfigFile.h"

#include "base/AtomicFile.h"

#include <QFile>

namespace ConfigFile {
namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr int kFaceNameBytes = 32;

// Reads the bytes at fixed positions and never past the end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    // A free-length line: the text before its CR; the next line starts after the CR LF.
    QByteArray Line() {
        QByteArray text;
        qsizetype i = m_pos;
        qsizetype stop = m_bytes.size();
        // A CR at the current position ends an empty line at once.
        if (i < m_bytes.size() && m_bytes[i] == kCr) {
            stop = i;
        } else {
            for (; i < m_bytes.size(); ++i) {
                if (At(i + 1) == kLf) {
                    stop = i;
                    break;
                }
                text.append(m_bytes[i]);
                if (At(i + 1) == kCr) {
                    stop = i + 1;
                    break;
                }
            }
        }
        // Skips the two terminator bytes. A line that runs to the end leaves m_pos past the size,
        // so every later Field returns nullopt.
        m_pos = stop + 2;
        return text;
    }

    // A fixed field of n bytes followed by CR LF; nullopt when the image ends inside it.
    std::optional<QByteArrayView> Field(qsizetype n) {
        // The two bytes after the field are skipped unchecked, so a last field may end exactly at
        // the image's end.
        if (m_pos < 0 || m_pos + n > m_bytes.size())
            return std::nullopt;
        const QByteArrayView field = m_bytes.sliced(m_pos, n);
        m_pos += n + 2;
        return field;
    }

private:
    // Past the end reads as NUL, which is neither CR nor LF, so a line without a terminator runs
    // to the end.
    char At(qsizetype i) const { return i < m_bytes.size() ? m_bytes[i] : '\0'; }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// Needs four bytes; every caller passes a 4-byte field.
quint32 BigEndian(QByteArrayView b) {
    return (quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 8) |
           quint32(quint8(b[3]));
}

void AppendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void EndLine(QByteArray& out) {
    out.append(kCr).append(kLf);
}

// Reads in file order. The first field the image lacks ends the parse, so that field and every
// later setting keep their previous values.
void ParseFixedFields(Reader& in, Settings& s) {
    for (auto& mailbox : s.mailboxes) {
        const auto flag = in.Field(1);
        if (!flag)
            return;
        // Any byte other than '1' reads as false.
        mailbox.shown = (*flag)[0] == '1';
    }
    for (auto& mailbox : s.mailboxes) {
        const auto colour = in.Field(4);
        if (!colour)
            return;
        mailbox.colour = BigEndian(*colour);
    }
    for (quint32* colour : {&s.attentionColour, &s.backgroundColour}) {
        const auto field = in.Field(4);
        if (!field)
            return;
        *colour = BigEndian(*field);
    }
    const auto storage = in.Field(1);
    if (!storage)
        return;
    s.storageModel = (*storage)[0] == '1';
    // The baud rate is never stored; it is derived from the storage flag just read.
    s.baudRate = Settings::BaudRateFor(s.storageModel);
    const auto port = in.Field(1);
    if (!port)
        return;
    // Only '1' to '8' give a name such as COM3; any other byte keeps the previous port name.
    if ((*port)[0] >= '1' && (*port)[0] <= '8')
        s.portName = QByteArray("COM") + (*port)[0];
    // Serialize writes all 32 bits; bytes 00 00 00 B4 give 0 * 256 + 180 = 180.
    const auto height = in.Field(4);
    if (!height)
        return;
    // Only the low 16 bits are read back.
    s.fontHeight = quint32(quint8((*height)[2])) * 256 + quint8((*height)[3]);
    const auto face = in.Field(kFaceNameBytes);
    if (!face)
        return;
    // Keeps all 32 bytes, NUL padding included.
    s.faceName = face->toByteArray();
    const auto days = in.Field(1);
    if (!days)
        return;
    // One raw byte, clamped: 0 becomes 1 and 45 becomes 30.
    s.retentionDays = qBound(1, int(quint8((*days)[0])), 30);
    const auto beep = in.Field(1);
    if (!beep)
        return;
    s.beepOption = (*beep)[0] == '1';
}
} // namespace

// The names are free-length lines ahead of the fixed fields, so where those fields sit depends on
// the name lengths.
void Parse(QByteArrayView bytes, Settings& settings) {
    Reader in(bytes);
    settings.title = in.Line();
    for (auto& mailbox : settings.mailboxes)
        mailbox.name = in.Line();
    ParseFixedFields(in, settings);
}

// Writes in the order Parse reads, each field followed by CR LF.
QByteArray Serialize(const Settings& s) {
    QByteArray out;
    out.append(s.title);
    EndLine(out);
    for (const auto& mailbox : s.mailboxes) {
        out.append(mailbox.name);
        EndLine(out);
    }
    for (const auto& mailbox : s.mailboxes) {
        out.append(mailbox.shown ? '1' : '0');
        EndLine(out);
    }
    for (const auto& mailbox : s.mailboxes) {
        AppendBigEndian(out, mailbox.colour);
        EndLine(out);
    }
    for (quint32 colour : {s.attentionColour, s.backgroundColour}) {
        AppendBigEndian(out, colour);
        EndLine(out);
    }
    out.append(s.storageModel ? '1' : '0');
    EndLine(out);
    // Any name other than COM1 to COM8 is saved as '1' and reads back as COM1.
    const bool validPort =
        s.portName.size() == 4 && s.portName.startsWith("COM") && s.portName[3] >= '1' && s.portName[3] <= '8';
    out.append(validPort ? s.portName[3] : '1');
    EndLine(out);
    AppendBigEndian(out, s.fontHeight);
    EndLine(out);
    // Cut or NUL-padded to exactly 32 bytes so later fields keep their offsets; a 4-byte name gets
    // 28 NULs.
    QByteArray face = s.faceName.left(kFaceNameBytes);
    face.append(QByteArray(kFaceNameBytes - face.size(), '\0'));
    out.append(face);
    EndLine(out);
    // Clamped to one byte here; Parse then clamps it to 1..30.
    out.append(char(quint8(qBound(0, s.retentionDays, 255))));
    EndLine(out);
    out.append(s.beepOption ? '1' : '0');
    EndLine(out);
    return out;
}

// Clearing comes before any failure check, so a failed or short load leaves these empty rather
// than stale; the other fields keep their values.
LoadResult Load(const QString& path, Settings& settings) {
    settings.title.clear();
    for (auto& mailbox : settings.mailboxes) {
        mailbox.name.clear();
        mailbox.shown = false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::CannotOpen;
    const qint64 size = file.size();
    if (size < 0)
        return LoadResult::CannotSize;
    QByteArray bytes;
    // The whole file is read in one call; a bad_alloc during it becomes NoMemory.
    try {
        bytes = file.read(size);
    } catch (const std::bad_alloc&) {
        return LoadResult::NoMemory;
    }
    // An empty file and a read that returned nothing both give Empty.
    if (bytes.isEmpty())
        return LoadResult::Empty;
    Parse(bytes, settings);
    return LoadResult::Ok;
}

bool Save(const QString& path, const Settings& settings, QString* error) {
    return AtomicFile::Write(path, Serialize(settings), error);
}

// CannotSize and Empty share one text; Ok leaves the switch and gives an empty string.
QString Message(LoadResult result) {
    switch (result) {
    case LoadResult::Ok:
        break;
    case LoadResult::CannotOpen:
        return QStringLiteral("无法找到系统配置文件\"config.ini\",请与供应商联系！");
    case LoadResult::CannotSize:
    case LoadResult::Empty:
        return QStringLiteral("无法打开系统配置文件\"config.ini\",请与供应商联系！");
    case LoadResult::NoMemory:
        return QStringLiteral("可用内存过小，请关闭其他软件后再启动！");
    }
    return {};
}

} // namespace ConfigFile
