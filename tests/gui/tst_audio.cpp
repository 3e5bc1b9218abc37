// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/AlertSound.h"
#include "attention/AudioPlayer.h"
#include "attention/PcmOutput.h"
#include "base/Gbk.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

Q_DECLARE_METATYPE(QAudioFormat::SampleFormat)

namespace {
using TestSupport::Wave;

int SignChanges(const QByteArray& samples, const QAudioFormat& format) {
    int changes = 0;
    bool previous = false;
    const int step = format.bytesPerFrame();
    for (qsizetype i = 0; i + step <= samples.size(); i += step) {
        qreal v = 0;
        if (format.sampleFormat() == QAudioFormat::Int16)
            v = qFromLittleEndian<qint16>(samples.constData() + i);
        else if (format.sampleFormat() == QAudioFormat::Float)
            v = qFromLittleEndian<float>(samples.constData() + i);
        else
            v = quint8(samples[i]) - 128.0;
        const bool positive = v > 0;
        if (i > 0 && positive != previous && v != 0)
            ++changes;
        if (v != 0)
            previous = positive;
    }
    return changes;
}
} // namespace

class TestAudio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void tones_data();
    void tones();
    void playerOperations();
    void openFailures_data();
    void openFailures();
    void wrongKinds();
    void alerts();

private:
    QTemporaryDir m_dir;
    QList<MessageBox::Request> Boxes() const { return MessageBox::History(); }
};

void TestAudio::init() {
    MessageBox::SetAnswererForTesting([](const MessageBox::Request&) { return QMessageBox::Ok; });
    MessageBox::ClearHistory();
}

void TestAudio::tones_data() {
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
    QTest::newRow("beep option, 16-bit mono") << 1300 << 44100 << 1 << QAudioFormat::Int16;
    QTest::newRow("alert, float stereo") << 1000 << 48000 << 2 << QAudioFormat::Float;
    QTest::newRow("alert, 8-bit mono") << 1000 << 22050 << 1 << QAudioFormat::UInt8;
}

void TestAudio::tones() {
    QFETCH(int, frequency);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QAudioFormat::SampleFormat, sampleFormat);
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    const QByteArray samples = SynthesizeTone(frequency, kBeepMs, format);
    QCOMPARE(samples.size(), qsizetype(rate / 5) * format.bytesPerFrame());
    // Two sign changes per period: 200 ms of the tone.
    const int periods = frequency / 5;
    QVERIFY2(qAbs(SignChanges(samples, format) - 2 * periods) <= 2,
             qPrintable(QString::number(SignChanges(samples, format))));
}

void TestAudio::playerOperations() {
    const QString path = m_dir.filePath("one-second.wav");
    QVERIFY(TestSupport::WriteFile(path, Wave(8000)));
    CAudioPlayer player;
    QVERIFY(player.Open(CAudioPlayer::kWave, path, nullptr));
    QVERIFY(player.DeviceId() != 0);
    QCOMPARE(player.GetStatus(CAudioPlayer::kStatusLength), 1000u);
    QVERIFY(player.SetTimeFormat(CAudioPlayer::kBytes));
    QCOMPARE(player.GetStatus(CAudioPlayer::kStatusLength), 16000u);
    QVERIFY(player.SetTimeFormat(CAudioPlayer::kSamples));
    QCOMPARE(player.GetStatus(CAudioPlayer::kStatusLength), 8000u);
    QVERIFY(player.Play(0, 0, 0));
    QCOMPARE(player.GetTimeFormat(), quint32(CAudioPlayer::kSamples)); // given back after the play
    QVERIFY(player.Play(5, 30));                                       // past the end: nothing to play, no failure
    QVERIFY_THROWS_EXCEPTION(CAudioException, player.SetTimeFormat(CAudioPlayer::kMsf));
    QVERIFY_THROWS_EXCEPTION(CAudioException, player.GetStatus(99));
    QVERIFY(player.Close());
    QCOMPARE(player.DeviceId(), 0u);
    QVERIFY_THROWS_EXCEPTION(CAudioException, player.Play(0, 0));
}

void TestAudio::openFailures_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("contents"); // empty: no file
    QTest::addColumn<quint32>("code");
    QTest::newRow("missing file") << int(CAudioPlayer::kWave) << QByteArray()
                                  << quint32(CAudioException::kFileNotFound);
    QTest::newRow("not a WAV file") << int(CAudioPlayer::kWave) << QByteArray("just some text, not a sound")
                                    << quint32(CAudioException::kInvalidFile);
    QTest::newRow("cut header") << int(CAudioPlayer::kWave) << Wave(10).first(20)
                                << quint32(CAudioException::kInvalidFile);
    QTest::newRow("MIDI sequencer") << int(CAudioPlayer::kMidi) << Wave(10)
                                    << quint32(CAudioException::kDeviceNotAvailable);
    QTest::newRow("CD audio") << int(CAudioPlayer::kCdAudio) << Wave(10)
                              << quint32(CAudioException::kDeviceNotAvailable);
}

void TestAudio::openFailures() {
    QFETCH(int, kind);
    QFETCH(QByteArray, contents);
    const QString path = m_dir.filePath(QStringLiteral("sound%1.wav").arg(QTest::currentDataTag()));
    QFile::remove(path);
    if (!contents.isEmpty())
        QVERIFY(TestSupport::WriteFile(path, contents));
    CAudioPlayer player;
    try {
        player.Open(kind, path, nullptr);
        QFAIL("no exception");
    } catch (const CAudioException& e) {
        QTEST(e.ErrorCode(), "code");
    }
    QCOMPARE(player.DeviceId(), 0u);
    QVERIFY(Boxes().isEmpty());
}

void TestAudio::wrongKinds() {
    CAudioPlayer player;
    QVERIFY(!player.Open(7, m_dir.filePath("x.wav"), nullptr));
    QCOMPARE(Boxes().size(), 1);
    QCOMPARE(Boxes().last().text, QStringLiteral("所指定的播放方式有误！"));

    // The kind is kept although the device did not open: Play refuses it.
    QVERIFY_THROWS_EXCEPTION(CAudioException, player.Open(CAudioPlayer::kCdAudio, QString(), nullptr));
    QVERIFY(!player.Play(0, 0));
    QCOMPARE(Boxes().size(), 2);
    QCOMPARE(Boxes().last().text, QStringLiteral("该函数仅供播放MIDI或Wave文件用！"));
}

void TestAudio::alerts() {
    const QString a = m_dir.filePath("a.wav"), b = m_dir.filePath(QStringLiteral("提示b.wav"));
    const QString broken = m_dir.filePath("broken.wav"), missing = m_dir.filePath("missing.wav");
    QVERIFY(TestSupport::WriteFile(a, Wave(4000)));
    QVERIFY(TestSupport::WriteFile(b, Wave(4000)));
    QVERIFY(TestSupport::WriteFile(broken, "RIFF but nothing else"));
    AlertSound sound(nullptr);

    sound.Alert({"w", true, Gbk::FromUnicode(a)});
    QVERIFY(sound.SoundPlaying());
    QCOMPARE(sound.Player().FileName(), a);
    const quint32 first = sound.Player().DeviceId();

    // A new alert closes the sound before it.
    sound.Alert({"w", true, Gbk::FromUnicode(b)});
    QVERIFY(sound.SoundPlaying());
    QCOMPARE(sound.Player().FileName(), b);
    QVERIFY(sound.Player().DeviceId() != first);

    sound.Alert({"w", true, {}}); // the standard beep
    QVERIFY(!sound.SoundPlaying());
    QCOMPARE(sound.Player().DeviceId(), 0u);

    sound.Alert({"w", true, Gbk::FromUnicode(broken)}); // there but not playable: silent
    QVERIFY(!sound.SoundPlaying());
    QVERIFY(Boxes().isEmpty());

    sound.Alert({"w", true, Gbk::FromUnicode(a)});
    sound.Alert({"w", true, Gbk::FromUnicode(missing)});
    QVERIFY(!sound.SoundPlaying());
    QCOMPARE(sound.Player().DeviceId(), 0u);
    QCOMPARE(Boxes().size(), 1);
    QCOMPARE(Boxes().first().text, QStringLiteral("无法找到声音提示文件“") + missing + QStringLiteral("”！"));
    QCOMPARE(Boxes().first().caption, QStringLiteral("错误"));
    QCOMPARE(Boxes().first().icon, MessageBox::Icon::Warning);

    sound.OptionBeep();
    QVERIFY(Boxes().size() == 1);
}

QTEST_MAIN(TestAudio)
#include "tst_audio.moc"
