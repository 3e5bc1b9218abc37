// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/PcmOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QtMath>
#include <cstring>

PcmOutput::PcmOutput(QObject* parent) : QObject(parent) {}

PcmOutput::~PcmOutput() {
    Stop();
}

bool PcmOutput::HasAudioOutput() {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

QAudioFormat PcmOutput::ToneFormat() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format = device.isNull() ? QAudioFormat() : device.preferredFormat();
    if (!format.isValid()) {
        format.setSampleRate(44100);
        format.setChannelCount(1);
    }
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isNull() && !device.isFormatSupported(format))
        format = device.preferredFormat();
    return format;
}

void PcmOutput::Start(QByteArray samples, const QAudioFormat& format) {
    Stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !format.isValid())
        return;
    m_samples = std::move(samples);
    m_buffer.setData(m_samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: every sample has been played (or the device failed); let the output go.
        if (state == QAudio::IdleState ||
            (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError))
            QMetaObject::invokeMethod(this, &PcmOutput::Stop, Qt::QueuedConnection);
    });
    m_sink->start(&m_buffer);
}

void PcmOutput::Stop() {
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_buffer.close();
}

bool PcmOutput::IsPlaying() const {
    return m_sink && m_sink->state() == QAudio::ActiveState;
}

QByteArray SynthesizeTone(int frequency, int durationMs, const QAudioFormat& format) {
    if (!format.isValid() || durationMs <= 0)
        return {};
    const int rate = format.sampleRate();
    const qint64 frames = qint64(rate) * durationMs / 1000;
    const int channels = format.channelCount();
    const int sampleBytes = format.bytesPerSample();
    const qint64 fade = qMin<qint64>(rate / 200, frames / 2); // 5 ms against clicks
    QByteArray out(frames * channels * sampleBytes, Qt::Uninitialized);
    char* p = out.data();
    for (qint64 i = 0; i < frames; ++i) {
        qreal gain = 0.5;
        if (i < fade)
            gain *= qreal(i) / fade;
        else if (frames - i <= fade)
            gain *= qreal(frames - i - 1) / fade;
        const qreal value = gain * qSin(2 * M_PI * frequency * i / rate);
        for (int c = 0; c < channels; ++c, p += sampleBytes) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                const quint8 v = quint8(qRound(128 + value * 127));
                std::memcpy(p, &v, 1);
                break;
            }
            case QAudioFormat::Int16: {
                const qint16 v = qint16(qRound(value * 32767));
                std::memcpy(p, &v, 2);
                break;
            }
            case QAudioFormat::Int32: {
                const qint32 v = qint32(qRound64(value * 2147483647.0));
                std::memcpy(p, &v, 4);
                break;
            }
            case QAudioFormat::Float: {
                const float v = float(value);
                std::memcpy(p, &v, 4);
                break;
            }
            default:
                std::memset(p, 0, sampleBytes);
            }
        }
    }
    return out;
}

void Beep(int frequency, int durationMs) {
    if (!QCoreApplication::instance() || !PcmOutput::HasAudioOutput())
        return;
    // One beeper for the program, gone with the application object.
    static QPointer<PcmOutput> beeper;
    if (!beeper)
        beeper = new PcmOutput(QCoreApplication::instance());
    const QAudioFormat format = PcmOutput::ToneFormat();
    beeper->Start(SynthesizeTone(frequency, durationMs, format), format);
}
