#pragma once

#include "pipeline/run/runoptions.h"

// What a merge run refuses with when a shipped resource cannot be copied.
inline const QString MISSING_RESOURCES_TEXT
    = QStringLiteral("本机缺失资源文件，须重新下载安装包覆盖安装后方能继续使用！");

// The silent track of a merge run in the data folder: "Audo.mp3" copied from the install folder's
// "Audo.dll" over any older copy, and the cut of an earlier run removed. False when the copy
// fails.
bool copyMergeTrack(const RunEnvironment &environment);
// Starts the encoder on "Audio.mp3" of the clip length without waiting: the wait before the
// first clip's encoder covers it, since every encoder of the run bears the same name.
void startSilentTrackCut(const RunEnvironment &environment, const RunOptions &options);

// Refuses the run: the message, then the setup archive's address opened in the browser.
void refuseMissingResources();
