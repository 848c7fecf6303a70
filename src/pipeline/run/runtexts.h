#pragma once

#include <QString>

#include "platform/result.h"

// The status texts of a run in the main program. Counts are decimal without leading zeros;
// with limitRun on a count is followed by "/" and the text of TMax as typed.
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
// After every pass of the run that made its video.
QString passText(bool merge, const RunCounts &counts);
// A video that could not be made: "状态：" reason "，已跳过：" name "；已制作：" count; without a
// name "，已跳过" stands alone.
QString skippedVideoText(const QString &reason, const QString &name, const RunCounts &counts);

// Reasons of skipped videos.
inline const QString NO_PICTURES_REASON = QStringLiteral("没有可用的图片");
inline const QString NO_AUDIO_REASON = QStringLiteral("没有可用的配音");
inline const QString AUDIO_UNREADABLE_REASON = QStringLiteral("配音时长无法读取");
inline const QString ENCODING_FAILED_REASON = QStringLiteral("视频编码失败");
inline const QString PICTURES_UNREADABLE_REASON = QStringLiteral("图片无法读取");
inline const QString TMP_FOLDER_REASON = QStringLiteral("临时文件夹无法使用");
inline const QString OUTPUT_FOLDER_REASON = QStringLiteral("输出目录无法写入");
// A reason followed by what the system gave as its cause, in full-width brackets:
// "临时文件夹无法使用（No space left on device）"; the reason alone when no cause is known.
QString withCause(const QString &reason, const Error &cause);

// What the end of a run finds in the output folder: it takes no new file, and how many
// temporary outputs of the run it holds that could not be removed.
struct OutputFolderTrouble
{
    bool unwritable = false;
    int strandedOutputs = 0;
};

// The closing question: a clean run keeps "处理完毕！\r\n要打开输出目录吗？" as it is; failed
// attempts and an output folder that takes no file are told between the two lines.
QString closingQuestionText(int failedAttempts, const OutputFolderTrouble &folder = {});
