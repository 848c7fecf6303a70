#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/testmedia.h"

// JPEG series made with the real encoder, and what ffmpeg says about a written video.
namespace jpegseries {

// count test-pattern frames of width x height (every one different) in folder, named by the
// printf pattern nameFormat ("%d.jpg", "%06d.jpg") from number 1 on.
inline bool make(const QString &folder,
                 int count,
                 int width,
                 int height,
                 const QString &nameFormat = QStringLiteral("%d.jpg"))
{
    QDir().mkpath(folder);
    return testmedia::runEncoder(
        { QStringLiteral("-f"),
          QStringLiteral("lavfi"),
          QStringLiteral("-i"),
          QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(width).arg(height),
          QStringLiteral("-frames:v"),
          QString::number(count),
          QStringLiteral("-q:v"),
          QStringLiteral("5"),
          QDir(folder).filePath(nameFormat) },
        120000);
}

// A 40x30 picture of one colour as Qt's JPEG writer codes it.
inline QByteArray encoded(QImage::Format format, bool progressive)
{
    QImage image(40, 30, format);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// jpeg with its baseline frame header claiming width x height: the coded data stays that of the
// picture's own size, as in a file whose header lies.
inline QByteArray withStatedSize(QByteArray jpeg, int width, int height)
{
    const qsizetype header = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GE(header, 0);
    const char size[] = { char(height >> 8), char(height), char(width >> 8), char(width) };
    jpeg.replace(header + 5, 4, size, 4);
    return jpeg;
}

// A progressive picture of width x height with components (1 or 3) colour components, none of
// its blocks holding anything: scans of spectral bands, each of nothing but runs of empty blocks
// (15 bits for 32767 blocks: 231 bytes at 16000x16000), so that a small file costs its decoder a
// pass over every block of a component per scan and, at its stated size, 128 bytes per block.
inline QByteArray emptyProgressive(int width, int height, int components, int scans)
{
    const auto u16
        = [](QByteArray &bytes, int value) { bytes.append(char(value >> 8)).append(char(value)); };
    QByteArray jpeg("\xFF\xD8\xFF\xDB", 4);
    u16(jpeg, 67);
    jpeg.append('\0').append(QByteArray(64, 1));
    jpeg.append("\xFF\xC2", 2);
    u16(jpeg, 8 + 3 * components);
    jpeg.append(char(8));
    u16(jpeg, height);
    u16(jpeg, width);
    jpeg.append(char(components));
    for (int c = 1; c <= components; ++c)
        jpeg.append(char(c)).append(char(0x11)).append('\0');
    // One AC code, the single bit 0, for "a run of 2^14 + 14 more bits of empty blocks".
    jpeg.append("\xFF\xC4", 2);
    u16(jpeg, 20);
    jpeg.append(char(0x10)).append(char(1)).append(QByteArray(15, 0)).append(char(0xE0));

    // Each code with its bits all ones is a run of 32767 blocks: 0 then 14 ones.
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    QByteArray data;
    quint32 bits = 0;
    int pending = 0;
    const auto put = [&](quint32 value, int count) {
        bits = (bits << count) | value;
        pending += count;
        while (pending >= 8) {
            pending -= 8;
            const char byte = char(bits >> pending);
            data.append(byte);
            if (uchar(byte) == 0xFF)
                data.append('\0');
        }
    };
    for (qint64 covered = 0; covered < blocks; covered += 32767)
        put(0x3FFF, 15);
    if (pending > 0)
        put((1u << (8 - pending)) - 1, 8 - pending);

    for (int scan = 0; scan < scans; ++scan) {
        const int band = 1 + scan / components % 63;
        jpeg.append("\xFF\xDA", 2);
        u16(jpeg, 8);
        jpeg.append(char(1)).append(char(1 + scan % components)).append('\0');
        jpeg.append(char(band)).append(char(band)).append('\0');
        jpeg.append(data);
    }
    return jpeg.append("\xFF\xD9", 2);
}

// What ffmpeg reports while it decodes every frame of video ("-v error"), with its exit code
// when that is not 0; empty when the whole video decodes cleanly.
inline QString decodeErrors(const QString &video)
{
    QProcess ffmpeg;
    ffmpeg.start(QFileInfo(testmedia::encoderPath()).canonicalFilePath(),
                 { QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-i"),
                   video,
                   QStringLiteral("-f"),
                   QStringLiteral("null"),
                   QStringLiteral("-") });
    if (!ffmpeg.waitForFinished(120000))
        return QStringLiteral("ffmpeg did not finish");
    QString errors = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        errors += QStringLiteral("exit code %1").arg(ffmpeg.exitCode());
    return errors;
}

// The frames of video as ffmpeg demuxes them, each a JPEG file, in order: copied out without
// decoding, so they can be compared byte for byte with the series.
inline QList<QByteArray> demuxedFrames(const QString &video, const QString &scratchFolder)
{
    QDir().mkpath(scratchFolder);
    const bool ok
        = testmedia::runEncoder({ QStringLiteral("-i"),
                                  video,
                                  QStringLiteral("-c:v"),
                                  QStringLiteral("copy"),
                                  QStringLiteral("-f"),
                                  QStringLiteral("image2"),
                                  QDir(scratchFolder).filePath(QStringLiteral("%d.jpg")) });
    QList<QByteArray> frames;
    for (int k = 1;
         ok && QFileInfo::exists(QDir(scratchFolder).filePath(QStringLiteral("%1.jpg").arg(k)));
         ++k)
        frames.append(read(QDir(scratchFolder).filePath(QStringLiteral("%1.jpg").arg(k))));
    return frames;
}

} // namespace jpegseries
