#pragma once

#include <QString>

#include "pipeline/merge/mainvideo.h"

// The encoder's argument string that brings the main video's sound into "Main.mp3" of the
// temporary folder: MP3 sound copied, other sound encoded to MP3, and for a video without
// sound the silent track "Audo.mp3" of dataDir repeated for the video's length. Empty when a
// silent video's length is unknown. tmpFolder and dataDir end with "/".
QString
mainAudioArguments(const QString &tmpFolder, const QString &dataDir, const MainVideoFacts &facts);
