#include "encoderrun.h"

#include <QFileInfo>

#include "platform/processes.h"
#include "platform/pump.h"
#include "platform/shellstart.h"

using namespace Qt::StringLiterals;

namespace {

// The event loop sleeps between two looks at the process list: short enough for a responsive
// window, long enough that the wait costs next to no CPU.
constexpr EncoderWaitTiming VIDEO_ENCODER_WAIT { .firstPauseSeconds = 2.0, .lookIntervalMs = 40 };

// A number of thousandths, written with "." and without trailing zeros.
QString thousandthsText(qint64 thousandths)
{
    QString text = QString::number(thousandths / 1000);
    const qint64 fraction = thousandths % 1000;
    if (fraction != 0) {
        QString digits = u"%1"_s.arg(fraction, 3, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

} // namespace

void StartEncoder(const EncoderLocation &encoder, const QString &arguments)
{
    if (!shellOpen(encoder.exe, arguments, encoder.dir).started())
        (void)shellOpen(FALLBACK_ENCODER, arguments, encoder.dir);
}

void waitWhileEncoderRuns(const std::function<bool()> &running,
                          const EncoderWaitTiming &timing,
                          const std::function<void()> &progress)
{
    if (timing.firstPauseSeconds > 0)
        WaitSeconds(timing.firstPauseSeconds);
    while (running()) {
        if (progress)
            progress();
        waitMilliseconds(timing.lookIntervalMs);
    }
}

std::function<bool()> encoderOrFallbackRunning(const EncoderLocation &encoder)
{
    return [encoder, waitName = QString()]() mutable {
        if (waitName.isEmpty())
            waitName = IsProcessRunning(encoder.exe) ? encoder.exe : FALLBACK_ENCODER;
        return IsProcessRunning(waitName);
    };
}

void WaitForEncoder(const EncoderLocation &encoder,
                    const std::function<void(const QString &)> &statusSink,
                    const EncoderWaitTexts &texts)
{
    std::function<void()> progress;
    if (statusSink)
        progress = [&] { statusSink(encoderProgressText(texts)); };
    waitWhileEncoderRuns(encoderOrFallbackRunning(encoder), VIDEO_ENCODER_WAIT, progress);
}

QString encoderProgressText(const EncoderWaitTexts &texts)
{
    if (!texts.limitRun)
        return u"状态：视频制作中...已制作"_s + QString::number(texts.videosMade);
    return u"状态：视频制作中..."_s + encoderSizeText(texts.sizeFiles) + u"Mb"_s + u"；已制作"_s
        + QString::number(texts.videosMade) + u'/' + texts.runLimitText;
}

QString encoderSizeText(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.isFile())
            bytes += info.size();
    }
    // bytes * 1000 / 2^20, rounded with halves to even, in integers so that no halfway case is
    // lost to binary fractions.
    constexpr qint64 MEGABYTE = 1024 * 1024;
    const qint64 scaled = bytes * 1000;
    qint64 thousandths = scaled / MEGABYTE;
    const qint64 remainder = scaled % MEGABYTE;
    if (remainder * 2 > MEGABYTE || (remainder * 2 == MEGABYTE && thousandths % 2 == 1))
        ++thousandths;
    return thousandthsText(thousandths);
}
