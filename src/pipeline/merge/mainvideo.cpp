#include "mainvideo.h"

#include "media/mediainfofile.h"
#include "media/mediaprobes.h"
#include "media/mediavalues.h"

using namespace Qt::StringLiterals;

namespace {

MainAudio audioOf(const MediaInfoFile &file)
{
    using Stream = MediaInfoFile::Stream;
    if (file.count(Stream::Audio) == 0)
        return MainAudio::Silent;
    const bool mp3 = file.field(Stream::Audio, 0, u"Format"_s) == u"MPEG Audio"_s
        && file.field(Stream::Audio, 0, u"Format_Profile"_s) == u"Layer 3"_s;
    return mp3 ? MainAudio::CopyMp3 : MainAudio::EncodeToMp3;
}

} // namespace

std::optional<MainVideoFacts> readMainVideo(const QString &path)
{
    const std::optional<VideoFacts> facts = readVideoFacts(path);
    if (!facts || facts->width <= 0 || facts->height <= 0)
        return std::nullopt;
    MainVideoFacts result;
    result.video.path = path;
    result.video.width = facts->width;
    result.video.height = facts->height;
    result.video.frameRate = facts->frameRate.value_or(0);
    result.video.bitRate = facts->bitRateKbps.value_or(0);
    MediaInfoFile file;
    if (file.open(path)) {
        result.audio = audioOf(file);
        const QString milliseconds = file.field(MediaInfoFile::Stream::General, 0, u"Duration"_s);
        result.seconds = secondsFromMilliseconds(milliseconds).value_or(0);
    }
    return result;
}

QString frameSizeText(const MainVideo &video)
{
    return QString::number(video.width) + u"x"_s + QString::number(video.height);
}
