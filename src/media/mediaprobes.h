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

// What an encoder was given to make. seconds is the planned length: the audio's, or the frames'
// count divided by their rate where that is longer (the encoder stops at neither's end).
struct PlannedVideo
{
    bool withAudio = false;
    double seconds = 0; // 0: the length is not checked
    int frames = 0; // frames of the video stream; 0: not checked
};
// A video is whole when its length lies within LENGTH_TOLERANCE of the planned one and its
// frame count within FRAME_TOLERANCE: room for audio frame padding and rounding, far below what
// a killed encoder or a full disk cuts off.
constexpr double LENGTH_TOLERANCE = 0.25;
constexpr int FRAME_TOLERANCE = 2;

// Whether an encoder's output is the planned video: not empty, a video stream with a size, when
// withAudio an audio stream with a length, and the planned length and frames within the
// tolerances. An encoder that has ended proves none of these: it may have been killed, or have
// met a full disk, and still leave a file that plays for a while.
bool isReadableVideo(const QString &path, const PlannedVideo &planned);

// The length in seconds and the frames of the video stream, counted over the whole file, as
// isReadableVideo checks them; nullopt when the file has no video stream with both, or ends
// before what its own header or index says it holds.
struct VideoLength
{
    double seconds = 0;
    int frames = 0;
};
std::optional<VideoLength> readVideoLength(const QString &path);

// How the first audio stream is coded, in MediaInfo's names: format "MPEG Audio" with profile
// "Layer 3" or "Layer 2", "AAC", "PCM", "ADPCM", "WMA", ... The profile is empty where the
// library gives none; both are empty when the file is missing, unreadable or has no audio stream.
struct AudioCodec
{
    QString format;
    QString profile;
};
AudioCodec audioCodecOf(const QString &path);
