#include "runoptions.h"

namespace {

// The number a text begins with, as the design's Val() reads it: 0 when it begins with none.
int leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed.at(end).isDigit() && end < 9)
        ++end;
    return end == 0 ? 0 : trimmed.left(end).toInt();
}

} // namespace

int RunOptions::clipSeconds() const
{
    return leadingNumber(clipSecondsText);
}

int RunOptions::runLimit() const
{
    return leadingNumber(runLimitText);
}

bool RunOptions::frameSize(int &width, int &height) const
{
    const qsizetype x = outputSize.indexOf(u'x');
    if (x < 0)
        return false;
    bool okW = false;
    bool okH = false;
    const int w = outputSize.left(x).trimmed().toInt(&okW);
    const int h = outputSize.mid(x + 1).trimmed().toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}
