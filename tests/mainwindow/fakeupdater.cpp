// Stands in for the updater: records the command line it was given in "Tobrel.cmdline" of its
// working folder (the install folder) and ends.
#include <QFile>

#include "platform/shellstart.h"

int main(int argc, char **argv)
{
    QFile record(QStringLiteral("Tobrel.cmdline"));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    record.write(programCommandLine(argc, argv).toUtf8());
    return 0;
}
