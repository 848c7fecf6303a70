#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the program keeps its data. Folders end with "/".
struct DataDirInputs
{
    QString installFolder; // ends with "/"
    QString programFiles; // "programfiles" of the environment, empty when unset
    QString programData; // "programdata" of the environment, empty when unset
    QString userDataFolder; // stands in for "programdata" when that is unset
    bool installWritable
        = true; // stands in for the program-files test when "programfiles" is unset
};

// The data folder (ending with "/"): a folder named like the install folder under the program
// data folder when the install folder lies under the program-files folder, else the install folder.
QString chooseDataDir(const DataDirInputs &in);

struct EncoderCandidate
{
    QString file; // the path tested
    QString exe; // the file name, which becomes RunEnvironment::encoderExe
    QString dir; // its folder, ends with "/"; becomes RunEnvironment::encoderDir
};

// The places where start-up looks for the encoder, in order: the install folder (plain, 32, 64),
// then the Windows folder's "System32" and "SysWOW64" (64, 32, plain) when windowsFolder is set,
// else every folder of the search path (64, 32, plain).
QList<EncoderCandidate> encoderCandidates(const QString &installFolder,
                                          const QString &windowsFolder,
                                          const QStringList &searchPath);

// The version named by a version file: its first line up to the first CR (a lone LF does not end
// it), without leading and trailing blanks.
QString versionOfFile(const QByteArray &content);
