#include "avicommandline.h"

#include <cmath>
#include <limits>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr int LOWEST_RATE = 10;
constexpr int HIGHEST_RATE = 30;
constexpr qint16 DEFAULT_RATE = 25;

} // namespace

Result<AviCommandLine> AviCommandLine::parse(const QString &line)
{
    const QStringList fields = QString(line + u'\t').split(u'\t');
    if (fields.size() < 4)
        return Error { ErrorKind::InvalidInput,
                       u"%1 TAB-separated fields, at least 3 needed (folder, file names, frame "
                       u"rate, output file)"_s.arg(fields.size() - 1) };
    bool ok = false;
    const double value = fields.at(2).toDouble(&ok);
    const double whole = std::nearbyint(value);
    if (!ok || !std::isfinite(value) || whole < std::numeric_limits<qint16>::min()
        || whole > std::numeric_limits<qint16>::max())
        return Error { ErrorKind::InvalidInput,
                       u"the frame rate \"%1\" is not a number from -32768 to 32767"_s.arg(
                           fields.at(2)) };
    AviCommandLine result;
    result.folder = fields.at(0);
    result.pattern = fields.at(1);
    const auto rate = static_cast<qint16>(whole);
    result.frameRate = rate < LOWEST_RATE || rate > HIGHEST_RATE ? DEFAULT_RATE : rate;
    result.outputPath = fields.at(3);
    return result;
}
