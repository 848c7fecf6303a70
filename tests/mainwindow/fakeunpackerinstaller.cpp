// Stands in for the unpacker's installer, run from the install folder: notes each run in
// "installer-runs.txt" there and, when MOVARIN_TEST_INSTALLER_REGISTERS is "1", registers its
// own path as the unpacker in the key store that the folder's Movarin.conf names.
#include <QDir>
#include <QFile>

#include "platform/installfolder.h"
#include "platform/keystore.h"
#include "platform/unpackerregistry.h"

int main(int, char **argv)
{
    setInstallFolder(QDir::currentPath());
    QFile runs(QStringLiteral("installer-runs.txt"));
    if (!runs.open(QIODevice::Append))
        return 1;
    runs.write("run\n");
    runs.close();
    if (qEnvironmentVariable("MOVARIN_TEST_INSTALLER_REGISTERS") != QStringLiteral("1"))
        return 0;
    const QString self = QFile::decodeName(argv[0]);
    return writeKeyValue(UNPACKER_APP_PATH_KEY, QDir::current().absoluteFilePath(self)).ok() ? 0
                                                                                             : 1;
}
