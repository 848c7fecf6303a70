#include "mediaprobes.h"

#include <cmath>
#include <utility>

#include <QFileInfo>

#include "media/mediainfofile.h"
#include "media/mediavalues.h"

using namespace Qt::StringLiterals;

namespace {

using Stream = MediaInfoFile::Stream;

std::optional<int> firstFrameRate(const MediaInfoFile &media)
{
    // A variable-rate stream may state only its nominal or original rate.
    for (const QString &name :
         { u"FrameRate"_s, u"FrameRate_Nominal"_s, u"FrameRate_Original"_s }) {
        if (const std::optional<int> rate = wholeFrameRate(media.field(Stream::Video, 0, name)))
            return rate;
    }
    return std::nullopt;
}

std::optional<int> videoBitRate(const MediaInfoFile &media)
{
    BitRateFields fields;
    fields.videoBitRate = media.field(Stream::Video, 0, u"BitRate"_s);
    fields.videoNominalBitRate = media.field(Stream::Video, 0, u"BitRate_Nominal"_s);
    fields.videoStreamSize = media.field(Stream::Video, 0, u"StreamSize"_s);
    fields.videoDuration = media.field(Stream::Video, 0, u"Duration"_s);
    fields.overallBitRate = media.field(Stream::General, 0, u"OverallBitRate"_s);
    for (int i = 0; i < media.count(Stream::Audio); ++i)
        fields.audioBitRates += media.field(Stream::Audio, i, u"BitRate"_s);
    const std::optional<qint64> bits = videoBitsPerSecond(fields);
    if (!bits)
        return std::nullopt;
    return kilobitsPerSecond(*bits);
}

} // namespace

namespace {

std::optional<double> statedAudioDuration(const QString &path, bool wholeFile)
{
    MediaInfoFile media;
    if (!media.open(path, wholeFile) || media.count(Stream::Audio) == 0)
        return std::nullopt;
    if (const auto seconds = secondsFromMilliseconds(media.field(Stream::Audio, 0, u"Duration"_s)))
        return seconds;
    // Some containers state the length only for the whole file.
    return secondsFromMilliseconds(media.field(Stream::General, 0, u"Duration"_s));
}

} // namespace

std::optional<double> readAudioDuration(const QString &path)
{
    if (const auto seconds = statedAudioDuration(path, false))
        return seconds;
    // Raw AAC (".aac", ".acc") states no length: count it over the whole file.
    return statedAudioDuration(path, true);
}

std::optional<VideoFacts> readVideoFacts(const QString &path)
{
    MediaInfoFile media;
    if (!media.open(path) || media.count(Stream::Video) == 0)
        return std::nullopt;
    const std::optional<double> width = leadingNumber(media.field(Stream::Video, 0, u"Width"_s));
    const std::optional<double> height = leadingNumber(media.field(Stream::Video, 0, u"Height"_s));
    if (!width || !height || *width < 1 || *height < 1)
        return std::nullopt;
    VideoFacts facts;
    facts.width = int(*width);
    facts.height = int(*height);
    // A phone turned sideways stores its picture lying down with a rotation tag; the encoder
    // hands out its frames upright, so that is the size the video shows and is cut into.
    if (turnsSideways(media.field(Stream::Video, 0, u"Rotation"_s)))
        std::swap(facts.width, facts.height);
    facts.frameRate = firstFrameRate(media);
    facts.bitRateKbps = videoBitRate(media);
    return facts;
}

std::optional<VideoLength> readVideoLength(const QString &path)
{
    MediaInfoFile media;
    // The whole file: a header written before the encoder was cut off states what it planned,
    // not what arrived.
    if (!media.open(path, true) || media.count(Stream::Video) == 0
        || !media.field(Stream::General, 0, u"IsTruncated"_s).isEmpty())
        return std::nullopt;
    const auto seconds = secondsFromMilliseconds(media.field(Stream::General, 0, u"Duration"_s));
    const auto frames = leadingNumber(media.field(Stream::Video, 0, u"FrameCount"_s));
    if (!seconds || !frames)
        return std::nullopt;
    return VideoLength { *seconds, int(*frames) };
}

bool isReadableVideo(const QString &path, const PlannedVideo &planned)
{
    if (QFileInfo(path).size() <= 0 || !readVideoFacts(path))
        return false;
    if (planned.withAudio && !readAudioDuration(path))
        return false;
    if (planned.seconds <= 0 && planned.frames <= 0)
        return true;
    const std::optional<VideoLength> length = readVideoLength(path);
    return length
        && (planned.seconds <= 0 || std::abs(length->seconds - planned.seconds) <= LENGTH_TOLERANCE)
        && (planned.frames <= 0 || std::abs(length->frames - planned.frames) <= FRAME_TOLERANCE);
}

AudioCodec audioCodecOf(const QString &path)
{
    MediaInfoFile media;
    if (!media.open(path) || media.count(Stream::Audio) == 0)
        return {};
    return { media.field(Stream::Audio, 0, u"Format"_s),
             media.field(Stream::Audio, 0, u"Format_Profile"_s) };
}

double GetAudioDuration(const QString &path)
{
    return readAudioDuration(path).value_or(0.0);
}

void GetVideoSize(const QString &path, QString &width, QString &height)
{
    if (const std::optional<VideoFacts> facts = readVideoFacts(path)) {
        width = QString::number(facts->width);
        height = QString::number(facts->height);
    }
}

int GetVideoRates(const QString &path, int &frameRate)
{
    const std::optional<VideoFacts> facts = readVideoFacts(path);
    if (!facts)
        return 0;
    if (facts->frameRate)
        frameRate = *facts->frameRate;
    return facts->bitRateKbps.value_or(0);
}
