#include "unpackerregistry.h"

#include <QDir>

#include "platform/keystore.h"
#include "platform/shellstart.h"

using namespace Qt::StringLiterals;

QString installedUnpackerPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory rules ignore a relative value.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return QDir::cleanPath(dataHome + u"/Movarin/unpacker/"_s + UNPACKER_FILE_NAME);
}

QString registeredUnpacker(const QString &key)
{
    const QString path = readKeyValue(key);
    return isProgramFile(path) ? path : QString();
}
