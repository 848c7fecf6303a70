#pragma once

#include <functional>

#include <QString>

#include "pipeline/run/runoptions.h"
#include "pipeline/run/runtexts.h"

class MergeClip;

// The join's size text: the output's megabytes to three decimals, halves to even, without
// trailing zeros ("0.375Mb", "12.5Mb"); "0.0Mb" while the output is empty or missing.
QString joinSizeText(const QString &outputPath);

// While the encoder joins: "状态：视频片头/片尾添加图片制作中..." with the size text and the count.
QString joinProgressText(const QString &sizeText, const RunCounts &counts);

// A merged video that cannot be joined: why, and the file name of its main video.
QString skippedJoinText(const MergeClip &clip, const RunCounts &counts);

// Joins the pieces of clip, without encoding them again, into a new file of the output folder
// named after the count (never over an existing file), shows the growing size while the
// encoder runs, letting events run through pump, and counts the video in videosMade. A video whose
// pieces are missing, whose join leaves no output, or whose join the window's close cut short
// (closing() true after the wait) is neither joined nor counted; the status line says so and
// nothing is left in the output folder. True when joined.
bool JoinClipWithMain(const MergeClip &clip,
                      const RunOptions &options,
                      const RunEnvironment &environment,
                      int &videosMade,
                      const std::function<void(const QString &)> &status,
                      const std::function<void()> &pump = {},
                      const std::function<bool()> &closing = {});
