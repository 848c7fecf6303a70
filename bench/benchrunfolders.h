#pragma once

#include <QDir>
#include <QString>

#include "pipeline/run/runoptions.h"
#include "support/testmedia.h"

// The folders of a bench's run below base (ending with "/"), all made: pictures "pics/",
// required pictures "must/", audio "audio/", output "out/", DataDir "data/" and TmpRoot "tmp/";
// the encoder is the install folder's.
inline void layOutRunFolders(const QString &base, RunOptions &options, RunEnvironment &environment)
{
    options.picDir = base + QStringLiteral("pics/");
    options.mustDir = base + QStringLiteral("must/");
    options.audioDir = base + QStringLiteral("audio/");
    options.outputDir = base + QStringLiteral("out/");
    environment.dataDir = base + QStringLiteral("data/");
    environment.tmpRoot = base + QStringLiteral("tmp/");
    environment.encoderExe = QStringLiteral("Quorvel64.exe");
    environment.encoderDir = testmedia::distDir();
    for (const QString &folder : { options.picDir,
                                   options.mustDir,
                                   options.audioDir,
                                   options.outputDir,
                                   environment.dataDir,
                                   environment.tmpRoot })
        QDir().mkpath(folder);
}
