#pragma once

#include <QString>

#include "media/mediaprobes.h"

// The encoder's audio codec option ("-acodec" value) for a video of outputType ("mp4", "avi" or
// "flv") made from audio coded as codec: "copy" where the container takes that coding as it is,
// at any sample rate; otherwise the audio is encoded anew, "aac" for mp4 and "libmp3lame" for avi
// and flv. A coding the probe could not name is encoded anew too; an unknown outputType keeps
// "copy".
QString audioCodecOption(const AudioCodec &codec, const QString &outputType);

// The option for the audio file at audioPath, its coding read with MediaInfo.
QString audioCodecOptionFor(const QString &audioPath, const QString &outputType);
