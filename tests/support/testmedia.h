#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// Test media made with the real encoder of the install folder, and facts read back with ffprobe
// (independent of the code under test). Every call fails the running test on error.
namespace testmedia {

// The install folder the build lays out, ending with "/".
QString distDir();
// The encoder of the install folder ("Quorvel64.exe", a link to ffmpeg).
QString encoderPath();

// Runs the program the encoder links to (no shell), under that program's own name; true on
// exit code 0. stderr's tail goes to the test log.
bool runEncoder(const QStringList &args, int timeoutMs = 60000);

// A sine tone of the given length; the format follows the extension (.mp3, .wav, .m4a, ...).
bool makeAudio(const QString &path, double seconds, int frequency = 440);
// A one-note MIDI file of about half a second, written byte by byte: the encoder can neither make
// nor read MIDI.
bool makeMidi(const QString &path);
// An encoder program at path that ends its output after seconds, as one killed or ended early
// leaves it: the real encoder, told so before the output (its last argument), when the arguments
// contain onlyWith (any when empty). A script that waits for the encoder, so that the process
// of path's name runs as long as the encoder does.
bool makeCuttingEncoder(const QString &path, double seconds, const QString &onlyWith = {});
// An encoder program at path that runs the real encoder and, once it has ended, the shell
// command then, so that the command takes effect between the encoder's end and what its caller
// does next; it ends with the encoder's exit code.
bool makeEncoderFollowedBy(const QString &path, const QString &then);
// A test-pattern video, optionally with a sine track; container from the extension.
bool makeVideo(
    const QString &path, double seconds, int width, int height, double fps, bool withAudio = true);
// A picture of one colour; format from the extension (.jpg, .png, .bmp, .tif; Qt writes no GIF,
// so make those with runEncoder).
bool makePicture(const QString &path, int width, int height, const QColor &color);

struct Probe
{
    bool ok = false;
    double duration = 0; // container duration in seconds
    int width = 0;
    int height = 0;
    double frameRate = 0; // of the first video stream
    int videoStreams = 0;
    int audioStreams = 0;
    QString videoCodec;
    QString audioCodec;
    qint64 videoFrames = 0; // counted by decoding
    // The frames the container states (an AVI index counts its empty repeat entries too); 0
    // where it states none.
    qint64 statedFrames = 0;
};
// ffprobe's view of a media file; countFrames decodes the video to count its frames.
Probe probe(const QString &path, bool countFrames = false);

} // namespace testmedia
