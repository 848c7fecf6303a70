#include "audiocodecoption.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

struct Container
{
    QString type;
    QString encoder; // the audio encoder for codings the container does not take
    QStringList copied; // codings it takes as they are: MediaInfo's format, or format and profile
};

const Container CONTAINERS[] = {
    { u"mp4"_s,
      u"aac"_s,
      { u"MPEG Audio Layer 3"_s, u"MPEG Audio Layer 2"_s, u"AAC"_s, u"ALAC"_s } },
    { u"avi"_s,
      u"libmp3lame"_s,
      { u"MPEG Audio Layer 3"_s,
        u"MPEG Audio Layer 2"_s,
        u"AAC"_s,
        u"PCM"_s,
        u"ADPCM"_s,
        u"WMA"_s } },
    // FLV takes PCM only at some sample rates, so PCM is encoded anew.
    { u"flv"_s, u"libmp3lame"_s, { u"MPEG Audio Layer 3"_s, u"AAC"_s } },
};

bool isCopied(const AudioCodec &codec, const QStringList &copied)
{
    // MPEG audio is told apart by its layer; the other formats by their name alone.
    const QString name
        = codec.format == u"MPEG Audio"_s ? codec.format + u' ' + codec.profile : codec.format;
    return !codec.format.isEmpty() && copied.contains(name, Qt::CaseInsensitive);
}

} // namespace

QString audioCodecOption(const AudioCodec &codec, const QString &outputType)
{
    for (const Container &container : CONTAINERS) {
        if (container.type.compare(outputType, Qt::CaseInsensitive) == 0)
            return isCopied(codec, container.copied) ? u"copy"_s : container.encoder;
    }
    return u"copy"_s;
}

QString audioCodecOptionFor(const QString &audioPath, const QString &outputType)
{
    return audioCodecOption(audioCodecOf(audioPath), outputType);
}
