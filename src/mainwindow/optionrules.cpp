/*
 * Turns the typed text of the option boxes into values for a run, and derives from the options
 * which controls are offered. Text is parsed by the run's own readers, frameSizeOf and RunOptions,
 * so that box and run agree on its meaning. The functions keep no state and touch no control; the
 * caller applies what they return.
 */
#include "optionrules.h"

#include <algorithm>

#include <QStringList>

#include "platform/numbertext.h"
#include "pipeline/run/runoptions.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t BACKSPACE = 8;
constexpr int RUN_LIMIT_MAXIMUM = 3000;
constexpr int RUN_LIMIT_RESET = 1000;
constexpr int CLIP_SECONDS_MAXIMUM = 120;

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
    // Sides after the second are dropped; the sides kept are checked as the run reads them.
    QStringList parts = text.split(u'x').mid(0, 2);
    const std::optional<QSize> size = frameSizeOf(parts.join(u'x'));
    if (!size)
        return std::nullopt;
    const int sides[] = { size->width(), size->height() };
    for (int i = 0; i < 2; ++i) {
        // "961x540" becomes "962x540"; an even side keeps its text as typed.
        if (sides[i] % 2 != 0)
            parts[i] = QString::number(sides[i] + 1);
    }
    return parts.join(u'x');
}

QString validatedRunLimit(const QString &text)
{
    RunOptions read;
    read.runLimitText = text;
    int n = read.runLimit();
    if (n < 1)
        n = 1;
    // 3000 stays, but 3001 falls back to 1000 instead of being cut to the maximum, as
    // validatedClipSeconds would do.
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
    // Text that yields no number counts as 0 and gives 1; "5" gives 6.
    return static_cast<int>(wholeNumber(picturesPerVideo).value_or(0)) + 1;
}

ControlStates
interlockStates(const RunOptions &options, bool textEffectChecked, bool clipSpinnerReleased)
{
    // Merging offers the placement in place of the output size; muting offers the clip length in
    // place of the sources with sound.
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
