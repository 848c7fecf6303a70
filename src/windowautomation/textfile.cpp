#include "textfile.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::StringLiterals;

bool writeTextFile(const QString &fileName, const QString &content, bool isCover)
{
    QFile file(fileName);
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | (isCover ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(mode))
        return false;
    const QByteArray bytes = (content + u"\r\n"_s).toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

void writeTraceRecord(const QString &text)
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyy/M/d H:mm:ss"_s);
    // Tracing must never change what the traced member does.
    (void)writeTextFile(u"DEBUG.txt"_s, stamp + text, false);
}
