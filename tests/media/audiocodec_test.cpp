/*
 * Checks what audioCodecOf reports for real media made on the spot in a temporary folder. The
 * first test encodes a one-second sine tone per coding, adds a video and a MIDI file, and compares
 * the format and, for the tones, the profile. The second expects both strings empty when a file
 * offers no audio stream. Each test owns its folder, which is deleted with its media when the test
 * returns.
 */
#include "media/mediaprobes.h"
#include "support/testmedia.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The coding the probe names for every kind of dubbing the pick list takes, and for a video.
TEST(AudioCodecOf, NamesTheCodingOfTheFirstAudioStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        QString name;
        QStringList encoderOptions; // besides the sine input; empty: made otherwise
        QString format;
        QString profile;
    };
    // Rows without options leave the codec to the encoder, which picks it from the file extension.
    // The .acc row also forces the adts muxer instead of relying on its extension.
    const Case cases[] = {
        { u"配音 song.mp3"_s, {}, u"MPEG Audio"_s, u"Layer 3"_s },
        { u"old.mp2"_s, {}, u"MPEG Audio"_s, u"Layer 2"_s },
        { u"pcm.wav"_s, {}, u"PCM"_s, {} },
        { u"adpcm.wav"_s, { u"-c:a"_s, u"adpcm_ms"_s }, u"ADPCM"_s, {} },
        { u"aac.m4a"_s, {}, u"AAC"_s, {} },
        { u"lossless.m4a"_s, { u"-c:a"_s, u"alac"_s }, u"ALAC"_s, {} },
        { u"adts.acc"_s, { u"-c:a"_s, u"aac"_s, u"-f"_s, u"adts"_s }, u"AAC"_s, {} },
        { u"windows.wma"_s, { u"-c:a"_s, u"wmav2"_s }, u"WMA"_s, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testmedia::runEncoder(
            QStringList { u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1:sample_rate=44100"_s }
            + c.encoderOptions + QStringList { path }));
        const AudioCodec codec = audioCodecOf(path);
        EXPECT_EQ(codec.format.toStdString(), c.format.toStdString());
        EXPECT_EQ(codec.profile.toStdString(), c.profile.toStdString());
    }

    const QString video = dir.filePath(u"clip.mp4"_s);
    ASSERT_TRUE(testmedia::makeVideo(video, 1.0, 64, 36, 25));
    EXPECT_EQ(audioCodecOf(video).format, u"AAC"_s);

    const QString midi = dir.filePath(u"tune.mid"_s);
    ASSERT_TRUE(testmedia::makeMidi(midi));
    EXPECT_EQ(audioCodecOf(midi).format, u"MIDI"_s);
}

TEST(AudioCodecOf, EmptyWithoutAnAudioStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mute = dir.filePath(u"mute.mp4"_s);
    // The last argument leaves the sound out, so this is a readable video that merely lacks an
    // audio stream.
    ASSERT_TRUE(testmedia::makeVideo(mute, 1.0, 64, 36, 25, false));
    const QString text = dir.filePath(u"not audio.mp3"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no sound here\n");
    // QFile buffers writes; closing puts the text on disk before the probe opens the path.
    file.close();
    for (const QString &path : { mute, text, dir.filePath(u"missing.wav"_s) }) {
        SCOPED_TRACE(path.toStdString());
        const AudioCodec codec = audioCodecOf(path);
        EXPECT_TRUE(codec.format.isEmpty()) << codec.format.toStdString();
        EXPECT_TRUE(codec.profile.isEmpty()) << codec.profile.toStdString();
    }
}

} // namespace
