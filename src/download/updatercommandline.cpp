#include "updatercommandline.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString
UpdaterCommandLine(const QString &archive, const QString &restartName, const QString &restartTitle)
{
    return QStringList { archive, u"1"_s, restartName, restartTitle }.join(u'\t');
}
