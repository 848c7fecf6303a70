#include "frameseries.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Compares the digit runs starting at a[i] and b[j] by value and moves i and j past them.
int compareNumbers(const QString &a, qsizetype &i, const QString &b, qsizetype &j)
{
    while (i < a.size() && a[i] == u'0' && i + 1 < a.size() && isDigit(a[i + 1]))
        ++i;
    while (j < b.size() && b[j] == u'0' && j + 1 < b.size() && isDigit(b[j + 1]))
        ++j;
    qsizetype endA = i;
    qsizetype endB = j;
    while (endA < a.size() && isDigit(a[endA]))
        ++endA;
    while (endB < b.size() && isDigit(b[endB]))
        ++endB;
    // Without leading zeros, the longer run is the larger number.
    int result = endA - i < endB - j ? -1 : (endA - i > endB - j ? 1 : 0);
    if (result == 0)
        result = QStringView(a).sliced(i, endA - i).compare(QStringView(b).sliced(j, endB - j));
    i = endA;
    j = endB;
    return result;
}

int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        int result = 0;
        if (isDigit(a[i]) && isDigit(b[j])) {
            result = compareNumbers(a, i, b, j);
        } else {
            const QChar ca = a[i++].toCaseFolded();
            const QChar cb = b[j++].toCaseFolded();
            result = ca < cb ? -1 : (cb < ca ? 1 : 0);
        }
        if (result != 0)
            return result;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

} // namespace

bool naturalLess(const QString &a, const QString &b)
{
    return naturalCompare(a, b) < 0;
}

Result<FrameSeries> listFrameSeries(const QString &folder, const QString &pattern)
{
    QStringList filters;
    for (const QString &part : pattern.split(u';'))
        if (!part.trimmed().isEmpty())
            filters.append(part.trimmed());
    if (filters.isEmpty())
        filters = QStringList { u"*.jpg"_s, u"*.jpeg"_s };

    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return Error { ErrorKind::NotFound, u"the folder \"%1\" does not exist"_s.arg(folder) };
    if (!dir.isReadable())
        return Error { ErrorKind::AccessDenied, u"the folder \"%1\" cannot be read"_s.arg(folder) };
    // Name filters match without regard to case unless QDir::CaseSensitive is given. Only the
    // names are kept: a long series must not cost more than its names.
    FrameSeries series;
    series.folder = dir.path() + u'/';
    QDirIterator entries(dir.path(), filters, QDir::Files);
    while (entries.hasNext()) {
        entries.next();
        series.names.append(entries.fileName());
        series.totalBytes += entries.fileInfo().size();
    }
    if (series.names.isEmpty())
        return Error { ErrorKind::NotFound,
                       u"no file in \"%1\" matches \"%2\""_s.arg(folder, filters.join(u';')) };
    std::sort(series.names.begin(), series.names.end(), naturalLess);
    return series;
}
