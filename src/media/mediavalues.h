#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/numbertext.h"

// Turning the library's plain field values into the results the probes give; a field value's
// number is the one it begins with (leadingNumber).

// Milliseconds as seconds with a whole number of milliseconds: "77322" -> 77.322.
std::optional<double> secondsFromMilliseconds(const QString &milliseconds);

// Frames per second as a whole number: "29.970" -> 30, "12.500" -> 12; nullopt below one.
std::optional<int> wholeFrameRate(const QString &framesPerSecond);

// The video stream's fields that say or imply its bit rate (all in bit/s, bytes, milliseconds).
struct BitRateFields
{
    QString videoBitRate;
    QString videoNominalBitRate;
    QString videoStreamSize;
    QString videoDuration;
    QString overallBitRate;
    QStringList audioBitRates;
};

// The video bit rate in bit/s: the stated one, else the nominal one, else the stream size over
// the stream duration, else the overall bit rate less the audio streams'; nullopt when none
// gives a positive value.
std::optional<qint64> videoBitsPerSecond(const BitRateFields &fields);

// bit/s as kb/s, rounded halves to even and capped at the largest int.
int kilobitsPerSecond(qint64 bitsPerSecond);

// Whether a video's rotation tag ("90.000", "270.000", "-90") turns it by a quarter or three
// quarters, so that it shows with width and height exchanged.
bool turnsSideways(const QString &rotationDegrees);
