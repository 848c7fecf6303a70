#include "mediavalues.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Nearest whole number, halves to the even neighbour (12.5 -> 12, 13.5 -> 14): the default
// floating-point rounding mode.
qint64 nearestEven(double value)
{
    return qint64(std::nearbyint(value));
}

} // namespace

std::optional<double> secondsFromMilliseconds(const QString &milliseconds)
{
    const std::optional<double> value = leadingNumber(milliseconds);
    if (!value)
        return std::nullopt;
    return double(nearestEven(*value)) / 1000.0;
}

std::optional<int> wholeFrameRate(const QString &framesPerSecond)
{
    const std::optional<double> value = leadingNumber(framesPerSecond);
    if (!value)
        return std::nullopt;
    const qint64 rate = nearestEven(*value);
    if (rate < 1 || rate > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(rate);
}

std::optional<qint64> videoBitsPerSecond(const BitRateFields &fields)
{
    for (const QString &stated : { fields.videoBitRate, fields.videoNominalBitRate }) {
        const std::optional<double> value = leadingNumber(stated);
        if (value && *value > 0)
            return nearestEven(*value);
    }
    const std::optional<double> bytes = leadingNumber(fields.videoStreamSize);
    const std::optional<double> milliseconds = leadingNumber(fields.videoDuration);
    if (bytes && milliseconds && *bytes > 0 && *milliseconds > 0)
        return nearestEven(*bytes * 8.0 * 1000.0 / *milliseconds);
    const std::optional<double> overall = leadingNumber(fields.overallBitRate);
    if (!overall)
        return std::nullopt;
    double rest = *overall;
    for (const QString &audio : fields.audioBitRates)
        rest -= leadingNumber(audio).value_or(0);
    if (rest <= 0)
        return std::nullopt;
    return nearestEven(rest);
}

int kilobitsPerSecond(qint64 bitsPerSecond)
{
    const qint64 kilobits = nearestEven(double(bitsPerSecond) / 1000.0);
    return int(qMin<qint64>(kilobits, std::numeric_limits<int>::max()));
}

bool turnsSideways(const QString &rotationDegrees)
{
    bool ok = false;
    const double degrees = rotationDegrees.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    const double quarters = std::round(degrees / 90.0);
    return std::abs(degrees - quarters * 90.0) < 1.0 && std::fmod(std::abs(quarters), 2.0) == 1.0;
}
