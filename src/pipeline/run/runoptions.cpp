#include "runoptions.h"

#include <algorithm>
#include <climits>

#include "platform/numbertext.h"
#include "imaging/picturereader.h"

namespace {

// A box's number as a whole number; beyond 32 bits the nearest that fits.
int boxNumber(const QString &text)
{
    return static_cast<int>(std::clamp<qint64>(leadingWholeNumber(text), INT_MIN, INT_MAX));
}

} // namespace

int RunOptions::clipSeconds() const
{
    return boxNumber(clipSecondsText);
}

int RunOptions::runLimit() const
{
    return boxNumber(runLimitText);
}

std::optional<QSize> RunOptions::frameSize() const
{
    return frameSizeOf(outputSize);
}

std::optional<QSize> frameSizeOf(const QString &text)
{
    const qsizetype x = text.indexOf(u'x');
    if (x < 0)
        return std::nullopt;
    bool okW = false;
    bool okH = false;
    const int w = text.left(x).trimmed().toInt(&okW);
    const int h = text.mid(x + 1).trimmed().toInt(&okH);
    // A frame beyond the largest side could be neither decoded nor sized without overflow.
    if (!okW || !okH || w <= 0 || h <= 0 || w > MAX_FRAME_SIDE || h > MAX_FRAME_SIDE)
        return std::nullopt;
    return QSize(w, h);
}
