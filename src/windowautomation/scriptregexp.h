#pragma once

#include <QList>
#include <QRegularExpressionMatch>
#include <QString>

#include "platform/result.h"

// Regular expressions as the script engine runs them: global, ignoring case, multi-line, with
// CR, LF and CR LF all ending a line (so "$" matches before the CR of a CR LF and "." matches
// no line break). An invalid expression is an InvalidInput error.

Result<QList<QRegularExpressionMatch>> RegExpMatches(const QString &text, const QString &pattern);

// True when the expression matches anywhere in text.
Result<bool> RegExpTest(const QString &text, const QString &pattern);

// text with every match replaced by replacement, in which "$1" stands for the first group.
Result<QString>
RegExpReplace(const QString &text, const QString &pattern, const QString &replacement);
