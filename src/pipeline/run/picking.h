#pragma once

#include <optional>

#include <QSet>

#include "pipeline/run/randomlistindex.h"
#include "pipeline/run/runoptions.h"
#include "pipeline/run/videoplan.h"

// Draws the pictures and the audio of one video from the run's lists. One drawer serves one
// video: the no-repeat rule and the pictures found unreadable hold within that video only.
class PictureDrawer
{
public:
    PictureDrawer(const RunOptions &options, const RunLists &lists, RandomValues random);

    // The row in showing order, with requiredMarks and pictureMarks. False when a list that the
    // row needs lacks the drawn entry (an empty list, or a one-per-picture counter beyond it).
    bool drawPictures(VideoPlan &plan, int requiredPosition, int picturesPerVideo, int counter);
    // The renewed tail's row, drawn like the row at random under the no-repeat test against the
    // pictures this video shows already, also where the row takes the counter's picture.
    bool drawTailPictures(VideoPlan &plan, int requiredPosition, int picturesPerVideo);
    // audioPath, audioMark, audioBaseName and slotCount; duration too in the mute mode. False
    // when the audio list is empty.
    bool
    drawAudio(VideoPlan &plan, const QString &dataDir, int requiredPosition, int picturesPerVideo);
    // Puts another picture of the same list in place of row entry index, which could not be
    // read, and returns it; none when every entry of that list has failed in this video, and
    // in the one-per-picture mode, where each picture has a video of its own.
    std::optional<DrawnPicture> replace(VideoPlan &plan, int index);

private:
    const QStringList &names(PickList list) const;
    QString folder(PickList list) const;
    std::optional<int> drawPosition(PickList list, bool avoidRepeats);
    void record(VideoPlan &plan, PickList list, int position);
    bool appendDrawn(VideoPlan &plan, PickList list, bool avoidRepeats);
    // counter picks the picture in list order in the one-per-picture mode; none draws it.
    bool drawRow(VideoPlan &plan,
                 int requiredPosition,
                 int picturesPerVideo,
                 std::optional<int> counter);

    const RunOptions &m_options;
    const RunLists &m_lists;
    RandomValues m_random;
    QSet<int> m_round; // ListM positions shown since every entry was last used
    QSet<int> m_unreadable[6];
};
