#pragma once

#include <QString>

class RunHost;

// CmdStop_Click: asks "终止视频制作？"; on OK the run stops after the video in progress, the
// Stop button hides, and in the worker mode the stop file "Abrt.txt" tells the workers to end.
// True when the user confirmed.
bool confirmStop(RunHost &host);

// Timer2_Timer: the tag holds the elapsed seconds as text; returns the next count.
qint64 nextElapsedSeconds(const QString &tag);
// "已耗时：hh:mm:ss", with the days and "天" in front after a day.
QString elapsedTimeText(qint64 seconds);
