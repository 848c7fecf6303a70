#pragma once

#include <optional>

#include <QString>

// What the making of a video needs to know about a media file, read with MediaInfo.

// Length of the first audio stream in seconds with milliseconds; 0 when the file is missing,
// unreadable or has no audio stream with a length.
double GetAudioDuration(const QString &path);

// Width and height of the first video stream as digit texts ("1920", "1080"), as it shows: a
// stream whose rotation tag turns it sideways gives its height as width. Both stay as they were
// when the file has no video stream with a size.
void GetVideoSize(const QString &path, QString &width, QString &height);

// Video bit rate in kb/s (0 when unknown). frameRate gets the whole frame rate, halves to
// even (29.97 -> 30, 12.5 -> 12, 13.5 -> 14), and stays as it was when unknown.
int GetVideoRates(const QString &path, int &frameRate);

// The same facts with their absence told apart, for callers that need to know.
std::optional<double> readAudioDuration(const QString &path);

struct VideoFacts
{
    int width = 0;
    int height = 0;
    std::optional<int> frameRate;
    std::optional<int> bitRateKbps;
};
// nullopt when the file is missing, unreadable or has no video stream with a size.
std::optional<VideoFacts> readVideoFacts(const QString &path);

// Whether an encoder's output is a video: not empty, a video stream with a size and, when
// withAudio, an audio stream with a length. An encoder that has ended proves neither.
bool isReadableVideo(const QString &path, bool withAudio);

// How the first audio stream is coded, in MediaInfo's names: format "MPEG Audio" with profile
// "Layer 3" or "Layer 2", "AAC", "PCM", "ADPCM", "WMA", ... The profile is empty where the
// library gives none; both are empty when the file is missing, unreadable or has no audio stream.
struct AudioCodec
{
    QString format;
    QString profile;
};
AudioCodec audioCodecOf(const QString &path);
