// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/AudioPlayer.h"

#include "attention/PcmOutput.h"
#include "widgets/MessageBox.h"

#include <QBuffer>
#include <QFile>
#include <QWaveDecoder>

namespace {
quint32 g_nextDeviceId = 1;

QWidget* OwnerOf(QObject* notifyWnd) {
    return qobject_cast<QWidget*>(notifyWnd);
}
} // namespace

CAudioPlayer::CAudioPlayer() = default;

CAudioPlayer::~CAudioPlayer() {
    delete m_output;
}

bool CAudioPlayer::Open(int kind, const QString& fileName, QObject* notifyWnd) {
    m_kind = kind;
    m_fileName = fileName;
    m_notifyWnd = notifyWnd;
    if (kind != kMidi && kind != kWave && kind != kCdAudio) {
        MessageBox::Show(OwnerOf(notifyWnd), QStringLiteral("所指定的播放方式有误！"), QStringLiteral("错误"),
                         MessageBox::Icon::Error);
        return false;
    }
    if (kind != kWave)
        throw CAudioException(CAudioException::kDeviceNotAvailable);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CAudioException(CAudioException::kFileNotFound);
    QBuffer source;
    source.setData(file.readAll());
    source.open(QIODevice::ReadOnly);
    // The header is parsed as the decoder opens, since every byte is there already.
    QWaveDecoder decoder(&source);
    if (!decoder.open(QIODevice::ReadOnly) || !decoder.audioFormat().isValid())
        throw CAudioException(CAudioException::kInvalidFile);
    Close();
    m_format = decoder.audioFormat();
    m_samples = decoder.readAll();
    m_timeFormat = kMilliseconds;
    m_deviceId = g_nextDeviceId++;
    return true;
}

bool CAudioPlayer::Close() {
    if (m_output)
        m_output->Stop();
    m_samples.clear();
    m_deviceId = 0;
    return true;
}

void CAudioPlayer::RequireOpen() const {
    if (m_deviceId == 0)
        throw CAudioException(CAudioException::kNotOpen);
}

bool CAudioPlayer::SetTimeFormat(quint32 format) {
    RequireOpen();
    if (format != kMilliseconds && format != kBytes && format != kSamples)
        throw CAudioException(CAudioException::kBadTimeFormat);
    m_timeFormat = format;
    return true;
}

quint32 CAudioPlayer::InTimeFormat(qint64 bytes) const {
    switch (m_timeFormat) {
    case kBytes:
        return quint32(bytes);
    case kSamples:
        return quint32(m_format.framesForBytes(bytes));
    default:
        return quint32(m_format.durationForBytes(bytes) / 1000);
    }
}

quint32 CAudioPlayer::GetStatus(quint32 item, quint32 /*track*/) {
    RequireOpen();
    switch (item) {
    case kStatusLength:
        return InTimeFormat(m_samples.size());
    case kStatusPosition:
        return 0;
    case kStatusMode:
        return m_output && m_output->IsPlaying() ? kModePlay : kModeStop;
    case kStatusTimeFormat:
        return m_timeFormat;
    case kStatusReady:
        return 1;
    default:
        throw CAudioException(CAudioException::kUnsupportedItem);
    }
}

quint32 CAudioPlayer::GetTimeFormat() {
    return GetStatus(kStatusTimeFormat);
}

bool CAudioPlayer::Play(int fromMinutes, int fromSeconds, int /*reserved*/) {
    if (m_kind != kMidi && m_kind != kWave) {
        MessageBox::Show(OwnerOf(m_notifyWnd), QStringLiteral("该函数仅供播放MIDI或Wave文件用！"),
                         QStringLiteral("错误"), MessageBox::Icon::Error);
        return false;
    }
    const quint32 previous = GetTimeFormat();
    SetTimeFormat(kMilliseconds);
    const qint64 fromMs = (qint64(fromMinutes) * 60 + fromSeconds) * 1000;
    const qint64 fromUs = qBound<qint64>(0, fromMs * 1000, m_format.durationForBytes(m_samples.size()));
    const qint64 from = qMin<qint64>(m_format.bytesForDuration(fromUs), m_samples.size());
    if (!m_output)
        m_output = new PcmOutput;
    m_output->Start(m_samples.mid(from), m_format);
    if (previous != kMsf)
        SetTimeFormat(previous);
    return true;
}
