#pragma once

#include "runoptions.h"

// What a merge run refuses with when a shipped resource cannot be copied.
inline const QString MISSING_RESOURCES_TEXT
    = QStringLiteral("本机缺失资源文件，须重新下载安装包覆盖安装后方能继续使用！");

// The silent tracks of a merge run in DataDir: "Audo.mp3" copied from the install folder's
// "Audo.dll" over any older copy, then the encoder started on "Audio.mp3" of the clip length
// without waiting (the first wait of every video covers it). False when the copy fails.
bool prepareMergeTracks(const RunEnvironment &environment, const RunOptions &options);

// Refuses the run: the message, then the setup archive's address opened in the browser.
void refuseMissingResources();
