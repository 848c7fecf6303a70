#include "inilines.h"

#include "platform/sourcefile.h"

namespace {

// A handful of keys of a few lines each: far below this.
constexpr qint64 INI_MAX_BYTES = 1 << 20;

bool isSectionLine(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

Result<QStringList> readIniLines(const QString &path)
{
    const Result<QByteArray> bytes = readSourceFile(path, INI_MAX_BYTES);
    if (bytes)
        return QString::fromUtf8(*bytes).split(u'\n');
    if (bytes.error().kind == ErrorKind::NotFound)
        return QStringList {};
    return bytes.error();
}

IniSpan findIniSection(const QStringList &lines, const QString &section)
{
    IniSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isSectionLine(lines.at(i)))
            continue;
        if (span.first >= 0) {
            span.end = i;
            return span;
        }
        const QString t = lines.at(i).trimmed();
        if (sameText(t.mid(1, t.size() - 2), section))
            span.first = i + 1;
    }
    span.end = lines.size();
    return span;
}

IniSpan iniHead(const QStringList &lines)
{
    qsizetype end = 0;
    while (end < lines.size() && !isSectionLine(lines.at(end)))
        ++end;
    return { 0, end };
}

qsizetype findIniValueLine(const QStringList &lines, const IniSpan &span, const QString &name)
{
    for (qsizetype i = span.first; i >= 0 && i < span.end; ++i) {
        const qsizetype eq = lines.at(i).indexOf(u'=');
        if (eq > 0 && sameText(lines.at(i).left(eq).trimmed(), name))
            return i;
    }
    return -1;
}

QString iniLineValue(const QString &line)
{
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}
