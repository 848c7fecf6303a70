#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Turning the library's plain field values into the results the probes give.

// The number a field value begins with ("2003.000000", "83205", "1000 / 2000"); nullopt when
// it does not begin with one.
std::optional<double> leadingNumber(const QString &value);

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
