#pragma once

#include <optional>

#include <QString>

// Numbers read from the texts of boxes, command lines and media fields, by one set of rules: a
// text's number is the one it begins with, and a whole number is that number rounded to the
// nearest, halves to the even neighbour ("2.5" gives 2, "2.7" gives 3).

// The number a text begins with: blanks, an optional sign, then digits with at most one
// decimal point ("2003.000000", "1000 / 2000", " 7abc", ".5"); nullopt when it begins with
// none.
std::optional<double> leadingNumber(const QString &text);

// That number as a whole number; 0 when the text begins with none. Numbers beyond what a
// double counts exactly end at +-9e15.
qint64 leadingWholeNumber(const QString &text);

// The whole text as a decimal number, rounded to a whole one; nullopt when it is not a number
// or lies beyond +-9e15.
std::optional<qint64> wholeNumber(const QString &text);
