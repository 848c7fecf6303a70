#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/shellstart.h"

using namespace Qt::StringLiterals;

// Writes how it was started as JSON into the file named by STARTRECORDER_OUTPUT; the file appears
// complete or not at all.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QJsonArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QJsonObject record {
        { u"arguments"_s, arguments },
        { u"workingFolder"_s, QDir::currentPath() },
        { u"variableSet"_s, qEnvironmentVariableIsSet("MOVARIN_CMDLINE") },
        { u"commandLine"_s, programCommandLine(argc, argv) },
    };
    const QString target = qEnvironmentVariable("STARTRECORDER_OUTPUT");
    QFile out(target + u".part"_s);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(record).toJson()) < 0)
        return 1;
    out.close();
    return out.rename(target) ? 0 : 1;
}
