// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QPointer>

class QAudioSink;

// Plays raw samples on the default audio output without blocking. Where there is no audio
// output (a server, a build machine) it plays nothing and says nothing.
class PcmOutput : public QObject {
    Q_OBJECT
public:
    explicit PcmOutput(QObject* parent = nullptr);
    ~PcmOutput() override;

    static bool HasAudioOutput();
    // The format the default output prefers, with 16-bit samples where it takes them.
    static QAudioFormat ToneFormat();

    // Stops what is playing and starts the samples at once.
    void Start(QByteArray samples, const QAudioFormat& format);
    void Stop();
    bool IsPlaying() const;

private:
    QPointer<QAudioSink> m_sink;
    QBuffer m_buffer;
    QByteArray m_samples;
};

// Samples of a sine tone with short fades at both ends, in the given format.
QByteArray SynthesizeTone(int frequency, int durationMs, const QAudioFormat& format);

// The system beep: a sine tone of the given frequency and length, played without waiting.
void Beep(int frequency, int durationMs);
