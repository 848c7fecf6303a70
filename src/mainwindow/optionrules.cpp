#include "optionrules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QStringList>

#include "runoptions.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t BACKSPACE = 8;
constexpr int RUN_LIMIT_MAXIMUM = 3000;
constexpr int RUN_LIMIT_RESET = 1000;
constexpr int CLIP_SECONDS_MAXIMUM = 120;
// Frames beyond this are more than the encoder takes and more memory than a frame should need.
constexpr qint64 FRAME_SIDE_MAXIMUM = 8192;

// A size part read as a whole number (halves to even); nullopt when it is no number or does
// not fit 32 bits.
std::optional<qint64> wholeNumber(const QString &part)
{
    bool ok = false;
    const double value = part.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    if (rounded > INT_MAX || rounded < INT_MIN)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

} // namespace

bool sizeKeyAllowed(QChar c)
{
    return c == u'x' || (c >= u'0' && c <= u'9') || c == QChar(BACKSPACE);
}

bool runLimitKeyAllowed(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == QChar(BACKSPACE);
}

std::optional<QString> validatedOutputSize(const QString &text)
{
    if (!text.contains(u'x'))
        return std::nullopt;
    QStringList parts = text.split(u'x');
    for (int i = 0; i < 2; ++i) {
        const std::optional<qint64> n = wholeNumber(parts.at(i));
        // A side of no pixels, or one no encoder takes, could never make a video.
        if (!n || *n < 1 || *n > FRAME_SIDE_MAXIMUM)
            return std::nullopt;
        if (*n % 2 != 0)
            parts[i] = QString::number(*n + 1);
    }
    return parts.at(0) + u'x' + parts.at(1);
}

QString validatedRunLimit(const QString &text)
{
    RunOptions read;
    read.runLimitText = text;
    int n = read.runLimit();
    if (n < 1)
        n = 1;
    if (n > RUN_LIMIT_MAXIMUM)
        n = RUN_LIMIT_RESET;
    return QString::number(n);
}

QString validatedClipSeconds(const QString &text)
{
    RunOptions read;
    read.clipSecondsText = text;
    return QString::number(std::clamp(read.clipSeconds(), 1, CLIP_SECONDS_MAXIMUM));
}

int requiredPositionMaximum(const QString &picturesPerVideo)
{
    return static_cast<int>(std::nearbyint(picturesPerVideo.trimmed().toDouble())) + 1;
}

ControlStates
interlockStates(const RunOptions &options, bool textEffectChecked, bool clipSpinnerReleased)
{
    ControlStates s;
    s.mergePlacement = options.merge;
    s.outputSize = !options.merge;
    s.renewTail = options.mergeAtBothEnds;
    s.workers = !options.merge && options.effect == 0;
    s.workerCount = options.useWorkers;
    s.clipLength = options.mute;
    s.clipSpinner = options.mute && clipSpinnerReleased;
    s.sourcesWithSound = !options.mute;
    s.onePerPicture = options.mute;
    s.runLimit = options.limitRun;
    s.textEffect = textEffectChecked;
    return s;
}
