#include "numbertext.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Beyond this a double no longer holds every whole number.
constexpr double LARGEST_WHOLE = 9e15;

std::optional<qint64> rounded(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > LARGEST_WHOLE)
        return std::nullopt;
    return static_cast<qint64>(std::nearbyint(value));
}

} // namespace

std::optional<double> leadingNumber(const QString &text)
{
    static const QRegularExpression number(u"^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"_s);
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

qint64 leadingWholeNumber(const QString &text)
{
    const std::optional<double> value = leadingNumber(text);
    if (!value)
        return 0;
    return rounded(std::clamp(*value, -LARGEST_WHOLE, LARGEST_WHOLE)).value_or(0);
}

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return rounded(value);
}
