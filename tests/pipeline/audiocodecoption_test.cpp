/*
 * Checks which audio codec option the encoder gets for a dubbing's coding and the output type. A
 * coding the container takes is passed on as "copy"; otherwise mp4 gets aac, while avi and flv get
 * libmp3lame.
 */
#include "pipeline/encoder/audiocodecoption.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AudioCodecOption, CopiesWhatTheContainerTakesAndEncodesTheRestAnew)
{
    struct Row
    {
        AudioCodec codec;
        QString mp4;
        QString avi;
        QString flv;
    };
    const QString copy = u"copy"_s;
    const QString aac = u"aac"_s;
    const QString mp3 = u"libmp3lame"_s;
    // Layer 2 is copied into mp4 and avi but not flv. MPEG Audio without a layer is treated like
    // Layer 1 and encoded anew everywhere, as are unknown and empty formats.
    const Row rows[] = {
        { { u"MPEG Audio"_s, u"Layer 3"_s }, copy, copy, copy },
        { { u"MPEG Audio"_s, u"Layer 2"_s }, copy, copy, mp3 },
        { { u"MPEG Audio"_s, u"Layer 1"_s }, aac, mp3, mp3 },
        { { u"MPEG Audio"_s, {} }, aac, mp3, mp3 },
        { { u"AAC"_s, {} }, copy, copy, copy },
        { { u"AAC"_s, u"LC"_s }, copy, copy, copy },
        { { u"ALAC"_s, {} }, copy, mp3, mp3 },
        { { u"PCM"_s, {} }, aac, copy, mp3 },
        { { u"ADPCM"_s, {} }, aac, copy, mp3 },
        { { u"WMA"_s, {} }, aac, copy, mp3 },
        { { u"WMA"_s, u"Pro"_s }, aac, copy, mp3 },
        { { u"MIDI"_s, {} }, aac, mp3, mp3 },
        { { u"1234"_s, {} }, aac, mp3, mp3 },
        { {}, aac, mp3, mp3 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QString(row.codec.format + u" / "_s + row.codec.profile).toStdString());
        EXPECT_EQ(audioCodecOption(row.codec, u"mp4"_s), row.mp4);
        EXPECT_EQ(audioCodecOption(row.codec, u"avi"_s), row.avi);
        EXPECT_EQ(audioCodecOption(row.codec, u"flv"_s), row.flv);
    }
}

TEST(AudioCodecOption, TypeInAnyCaseAndUnknownTypesKeepTheCopy)
{
    // PCM is encoded anew for mp4 and flv, so a type match that minded upper and lower case would
    // show up here as "copy".
    const AudioCodec pcm { u"PCM"_s, {} };
    EXPECT_EQ(audioCodecOption(pcm, u"MP4"_s), u"aac"_s);
    EXPECT_EQ(audioCodecOption(pcm, u"Flv"_s), u"libmp3lame"_s);
    EXPECT_EQ(audioCodecOption(pcm, QString()), u"copy"_s);
    EXPECT_EQ(audioCodecOption(pcm, u"mkv"_s), u"copy"_s);
}

} // namespace
