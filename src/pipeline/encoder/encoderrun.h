#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "pipeline/sharednames.h"

// Encoder runs: started through the shell's "open" and watched only by their file name in the
// process list.

// The encoder that start-up found (RunEnvironment's encoderExe and encoderDir): its file name and
// its folder, which ends with "/".
struct EncoderLocation
{
    QString exe;
    QString dir;
};

// The file name a failed start falls back to, in the same folder.
inline const QString FALLBACK_ENCODER = ENCODER64_NAME;

// Starts encoder.exe of encoder.dir with arguments, encoder.dir as working folder; when that
// start fails, starts FALLBACK_ENCODER the same way and does not look at the result.
void StartEncoder(const EncoderLocation &encoder, const QString &arguments);

// How a wait for encoder processes looks at the process list.
struct EncoderWaitTiming
{
    double firstPauseSeconds = 0; // before the first look, so that a start has taken
    int lookIntervalMs = 40; // events run meanwhile
};

// The one wait for encoders: pauses, then looks with running() as long as it finds a process,
// letting events run between looks. progress, when set, runs after every look that found one.
// There is no time limit.
void waitWhileEncoderRuns(const std::function<bool()> &running,
                          const EncoderWaitTiming &timing,
                          const std::function<void()> &progress = {});

// A look for encoder.exe's processes that turns to FALLBACK_ENCODER when its first call finds
// none, as a start that failed falls back to it.
std::function<bool()> encoderOrFallbackRunning(const EncoderLocation &encoder);

// What the progress texts show while the encoder runs: with limitRun the size of sizeFiles in
// MB and the count against runLimitText (TMax as typed), else the count alone.
struct EncoderWaitTexts
{
    bool limitRun = false;
    int videosMade = 0;
    QString runLimitText;
    QStringList sizeFiles;
};

// Pauses 2 seconds, then waits as long as any process bears the encoder's file name
// (FALLBACK_ENCODER when encoder.exe runs no more after the pause), whoever started it, letting
// events run. After every look that finds one, the progress text goes to statusSink; an empty
// statusSink waits without texts. There is no time limit.
void WaitForEncoder(const EncoderLocation &encoder,
                    const std::function<void(const QString &)> &statusSink,
                    const EncoderWaitTexts &texts);

// The progress text: "状态：视频制作中..." with the size text, "Mb", "；已制作", the count, "/"
// and the run limit; without limitRun "状态：视频制作中...已制作" and the count.
QString encoderProgressText(const EncoderWaitTexts &texts);

// The bytes of files (a missing one counts 0) in MB (1024 * 1024 bytes), rounded to three
// decimals with halves to even, without trailing zeros: "12.5", "3", "0", "0.25".
QString encoderSizeText(const QStringList &files);
