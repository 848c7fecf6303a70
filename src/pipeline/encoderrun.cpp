#include "encoderrun.h"

#include <QFileInfo>

#include "processes.h"
#include "pump.h"
#include "shellstart.h"

using namespace Qt::StringLiterals;

namespace {

// How long the event loop sleeps between two looks at the process list: short enough for a
// responsive window, long enough that the wait costs next to no CPU.
constexpr int LOOK_INTERVAL_MS = 40;
constexpr double PAUSE_BEFORE_FIRST_LOOK = 2.0;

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

void WaitForEncoder(const EncoderLocation &encoder,
                    const std::function<void(const QString &)> &statusSink,
                    const EncoderWaitTexts &texts)
{
    WaitSeconds(PAUSE_BEFORE_FIRST_LOOK);
    const QString waitName = IsProcessRunning(encoder.exe) ? encoder.exe : FALLBACK_ENCODER;
    while (IsProcessRunning(waitName)) {
        waitMilliseconds(LOOK_INTERVAL_MS);
        if (statusSink)
            statusSink(encoderProgressText(texts));
    }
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
