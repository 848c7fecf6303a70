/*
 * Checks the options and file lists before a run and returns the first refusal met, or nullopt
 * when the run may start. Without merging all three lists need a file; merging needs the encoder
 * and pictures, and the other two lists only while sound is kept.
 */
#include "runchecks.h"

#include "pipeline/run/runoptions.h"

using namespace Qt::StringLiterals;

namespace {

const QString CHANGE_FOLDERS = QStringLiteral("请更改源目录，或者往指定目录如存入目标文件。");

StartRefusal allListsNeeded()
{
    return { u"3个文件列表都必须存在至少1个文件方能继续执行！\r\n"_s + CHANGE_FOLDERS };
}

} // namespace

std::optional<StartRefusal>
checkRunInputs(const RunOptions &options, const RunLists &lists, bool mergeEncoderPresent)
{
    const bool anyEmpty = lists.pictureFiles.isEmpty() || lists.requiredFiles.isEmpty()
        || lists.audioFiles.isEmpty();
    if (!options.merge)
        return anyEmpty ? std::optional(allListsNeeded()) : std::nullopt;
    // Tested before the lists, so a missing encoder is what gets reported even when lists are
    // empty too.
    if (!mergeEncoderPresent)
        return StartRefusal { u"本机缺失资源文件，须重新下载安装包覆盖安装后方能继续使用！"_s,
                              true,
                              false };
    if (lists.pictureFiles.isEmpty())
        return StartRefusal { u"请先加载图片文件列表方能继续执行！\r\n"_s + CHANGE_FOLDERS,
                              false,
                              true };
    if (!options.mute && (lists.requiredFiles.isEmpty() || lists.audioFiles.isEmpty()))
        return allListsNeeded();
    return std::nullopt;
}
