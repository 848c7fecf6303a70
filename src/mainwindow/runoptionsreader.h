#pragma once

#include <QString>

#include "pipeline/run/runoptions.h"

struct FMovarinControls;

// The source folders that the window holds besides its controls (each ends with "/").
struct SourceFolders
{
    QString picDir;
    QString mustDir;
    QString audioDir;
};

// The options of a run as the controls hold them now.
RunOptions readRunOptions(const FMovarinControls &c, const SourceFolders &folders);
// The pick lists, file lists and main videos of a run.
RunLists readRunLists(const FMovarinControls &c);
