#include "scriptregexp.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

Result<QRegularExpression> compile(const QString &pattern)
{
    // The verb makes every line ending end a line; the engine otherwise knows only LF.
    QRegularExpression re(u"(*ANYCRLF)"_s + pattern,
                          QRegularExpression::CaseInsensitiveOption
                              | QRegularExpression::MultilineOption);
    if (!re.isValid())
        return Error { ErrorKind::InvalidInput,
                       u"invalid regular expression \"%1\": %2"_s.arg(pattern, re.errorString()) };
    return re;
}

} // namespace

Result<QList<QRegularExpressionMatch>> RegExpMatches(const QString &text, const QString &pattern)
{
    const Result<QRegularExpression> re = compile(pattern);
    if (!re)
        return re.error();
    QList<QRegularExpressionMatch> matches;
    for (auto it = re->globalMatch(text); it.hasNext();)
        matches.append(it.next());
    return matches;
}

Result<bool> RegExpTest(const QString &text, const QString &pattern)
{
    const Result<QRegularExpression> re = compile(pattern);
    if (!re)
        return re.error();
    return re->match(text).hasMatch();
}

Result<QString>
RegExpReplace(const QString &text, const QString &pattern, const QString &replacement)
{
    const Result<QList<QRegularExpressionMatch>> matches = RegExpMatches(text, pattern);
    if (!matches)
        return matches.error();
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &m : *matches) {
        result += QStringView(text).mid(done, m.capturedStart() - done);
        QString piece = replacement;
        result += piece.replace(u"$1"_s, m.captured(1));
        done = m.capturedEnd();
    }
    return QString(result + QStringView(text).mid(done));
}
