#pragma once

#include <QString>

// The status texts of a run in the main program. Counts are decimal without leading zeros;
// with LimitRun on a count is followed by "/" and the text of TMax as typed.
struct RunCounts
{
    int videosMade = 0;
    bool limitRun = false;
    QString runLimitText;
};

inline const QString DRAWING_TEXT = QStringLiteral("状态：目标图片随机选取中...");
inline const QString FRAMES_TEXT = QStringLiteral("状态：视频帧制作中...");
inline const QString CLEANING_TEXT = QStringLiteral("状态：临时文件清理中...");

// After every frame step and fill step.
QString frameProgressText(int frameCounter, int totalFrames, const RunCounts &counts);
// After a video is counted.
QString videoDoneText(const RunCounts &counts);
// After every pass of the run.
QString passText(bool merge, const RunCounts &counts);
