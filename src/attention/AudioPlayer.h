// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QPointer>
#include <QString>

class PcmOutput;

// Thrown by a CAudioPlayer operation that fails.
class CAudioException {
public:
    enum Code : quint32 {
        kNotOpen = 1,        // no device is open
        kFileNotFound,       // the file cannot be read
        kInvalidFile,        // not a WAV file that can be played
        kDeviceNotAvailable, // no such device here (MIDI sequencer, CD audio)
        kBadTimeFormat,      // a time format the device does not know
        kUnsupportedItem,    // a status item the device does not report
    };
    explicit CAudioException(quint32 errorCode) : m_errorCode(errorCode) {}
    quint32 ErrorCode() const { return m_errorCode; }

private:
    quint32 m_errorCode;
};

// Plays a sound file from a chosen position without blocking. Waveform audio is played here;
// the MIDI sequencer and CD audio devices do not exist on this platform and fail to open.
class CAudioPlayer {
public:
    enum Kind { kMidi = 0, kWave = 1, kCdAudio = 2 };
    enum TimeFormat { kMilliseconds = 0, kMsf = 2, kBytes = 8, kSamples = 9 };
    enum StatusItem {
        kStatusLength = 1,
        kStatusPosition = 2,
        kStatusMode = 4,
        kStatusTimeFormat = 6,
        kStatusReady = 7
    };
    enum Mode { kModeNotReady = 524, kModeStop = 525, kModePlay = 526 };

    CAudioPlayer();
    ~CAudioPlayer();
    CAudioPlayer(const CAudioPlayer&) = delete;
    CAudioPlayer& operator=(const CAudioPlayer&) = delete;

    // Remembers the three values and opens the device for the file (read and checked at once).
    // An unknown kind shows a message and returns false.
    bool Open(int kind, const QString& fileName, QObject* notifyWnd);
    bool Close();
    bool SetTimeFormat(quint32 format);
    quint32 GetStatus(quint32 item, quint32 track = 0);
    quint32 GetTimeFormat();
    // Starts playing from the given minute and second, without waiting. Only MIDI and Wave.
    bool Play(int fromMinutes, int fromSeconds, int reserved = 0);

    quint32 DeviceId() const { return m_deviceId; }
    const QString& FileName() const { return m_fileName; }
    int DeviceKind() const { return m_kind; }

private:
    void RequireOpen() const;
    quint32 InTimeFormat(qint64 bytes) const;

    quint32 m_deviceId = 0;
    QObject* m_notifyWnd = nullptr;
    QString m_fileName;
    int m_kind = kWave;
    quint32 m_timeFormat = kMilliseconds;
    QAudioFormat m_format;
    QByteArray m_samples;
    QPointer<PcmOutput> m_output;
};
