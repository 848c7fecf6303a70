#include "concatlist.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

QString quotedConcatPath(const QString &path)
{
    QString escaped = path;
    escaped.replace(u"'"_s, u"'\\''"_s);
    return u"'"_s + escaped + u"'"_s;
}

QString concatListText(const QStringList &parts)
{
    QString text;
    for (const QString &part : parts)
        text += u"file "_s + quotedConcatPath(part) + u"\r\n"_s;
    return text;
}

bool writeConcatList(const QString &listPath, const QStringList &parts)
{
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = concatListText(parts).toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
