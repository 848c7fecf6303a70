#include "picking.h"

namespace {

// Draws after which a no-repeat or unreadable-picture search takes the first free entry in
// list order, so that no generator can keep a video drawing for ever.
constexpr int MAX_DRAWS = 10000;

int listSlot(PickList list)
{
    return static_cast<int>(list);
}

} // namespace

PictureDrawer::PictureDrawer(const RunOptions &options, const RunLists &lists, RandomValues random)
    : m_options(options)
    , m_lists(lists)
    , m_random(std::move(random))
{ }

const QStringList &PictureDrawer::names(PickList list) const
{
    switch (list) {
    case PickList::PictureFiles:
        return m_lists.pictureFiles;
    case PickList::Pictures:
        return m_lists.pictures;
    case PickList::RequiredFiles:
        return m_lists.requiredFiles;
    case PickList::Required:
        return m_lists.required;
    case PickList::AudioFiles:
        return m_lists.audioFiles;
    case PickList::Audio:
        break;
    }
    return m_lists.audio;
}

QString PictureDrawer::folder(PickList list) const
{
    switch (list) {
    case PickList::PictureFiles:
    case PickList::Pictures:
        return m_options.picDir;
    case PickList::RequiredFiles:
    case PickList::Required:
        return m_options.mustDir;
    case PickList::AudioFiles:
    case PickList::Audio:
        break;
    }
    return m_options.audioDir;
}

std::optional<int> PictureDrawer::drawPosition(PickList list, bool avoidRepeats)
{
    const int count = static_cast<int>(names(list).size());
    const QSet<int> &unreadable = m_unreadable[listSlot(list)];
    const auto usable = [&](int position) {
        return !unreadable.contains(position) && !(avoidRepeats && m_round.contains(position));
    };
    const auto firstUsable = [&]() -> std::optional<int> {
        for (int position = 0; position < count; ++position) {
            if (usable(position))
                return position;
        }
        return std::nullopt;
    };
    if (!firstUsable()) {
        if (!avoidRepeats)
            return std::nullopt;
        // Every readable entry is in the video already: repeats are allowed again.
        m_round.clear();
        if (!firstUsable())
            return std::nullopt;
    }
    for (int draw = 0; draw < MAX_DRAWS; ++draw) {
        const int position = RandomListIndex(count, m_random);
        if (usable(position))
            return position;
    }
    return firstUsable();
}

void PictureDrawer::record(VideoPlan &plan, PickList list, int position)
{
    if (list == PickList::Pictures) {
        plan.pictureMarks.append(position);
        m_round.insert(position);
    } else {
        plan.requiredMarks.append(position);
    }
}

bool PictureDrawer::appendDrawn(VideoPlan &plan, PickList list, bool avoidRepeats)
{
    const std::optional<int> position = drawPosition(list, avoidRepeats);
    if (!position)
        return false;
    plan.pictures.append({ folder(list) + names(list).at(*position), list, *position });
    record(plan, list, *position);
    return true;
}

bool PictureDrawer::drawPictures(VideoPlan &plan,
                                 int requiredPosition,
                                 int picturesPerVideo,
                                 int counter)
{
    return drawRow(plan, requiredPosition, picturesPerVideo, counter);
}

bool PictureDrawer::drawTailPictures(VideoPlan &plan, int requiredPosition, int picturesPerVideo)
{
    return drawRow(plan, requiredPosition, picturesPerVideo, std::nullopt);
}

bool PictureDrawer::drawRow(VideoPlan &plan,
                            int requiredPosition,
                            int picturesPerVideo,
                            std::optional<int> counter)
{
    const bool mute = m_options.mute;
    if (!mute && !appendDrawn(plan, PickList::RequiredFiles, false))
        return false;
    for (int k = 1; k <= picturesPerVideo; ++k) {
        if (m_options.onePerPicture && k == 2)
            break;
        if (k == requiredPosition && !mute && !appendDrawn(plan, PickList::Required, false))
            return false;
        if (m_options.onePerPicture && counter) {
            const int position = *counter - 1;
            if (position < 0 || position >= m_lists.pictures.size())
                return false;
            plan.pictures.append(
                { m_options.picDir + m_lists.pictures.at(position), PickList::Pictures, position });
            record(plan, PickList::Pictures, position);
        } else if (!appendDrawn(plan, PickList::Pictures, m_options.noRepeats)) {
            return false;
        }
    }
    if (!mute && requiredPosition > picturesPerVideo
        && !appendDrawn(plan, PickList::RequiredFiles, false))
        return false;
    return true;
}

bool PictureDrawer::drawAudio(VideoPlan &plan,
                              const QString &dataDir,
                              int requiredPosition,
                              int picturesPerVideo)
{
    if (m_options.merge || m_options.mute) {
        plan.audioPath = dataDir + u"Audio.mp3";
        plan.duration = m_options.clipSeconds();
        plan.audioMark = -1;
        plan.audioBaseName.clear();
        plan.slotCount = picturesPerVideo;
        return true;
    }
    const int position = RandomListIndex(static_cast<int>(m_lists.audioFiles.size()), m_random);
    if (position < 0)
        return false;
    const QString &entry = m_lists.audioFiles.at(position);
    plan.audioMark = position;
    plan.audioPath = m_options.audioDir + entry;
    plan.audioBaseName.clear();
    if (m_options.nameAfterAudio)
        plan.audioBaseName = entry.left(entry.lastIndexOf(u'.'));
    // A required picture after the last one gets a slot of its own, so that it is shown.
    plan.slotCount = picturesPerVideo + (requiredPosition == picturesPerVideo + 1 ? 2 : 1);
    return true;
}

std::optional<DrawnPicture> PictureDrawer::replace(VideoPlan &plan, int index)
{
    const DrawnPicture failed = plan.pictures.at(index);
    m_unreadable[listSlot(failed.list)].insert(failed.position);
    if (failed.list == PickList::Pictures && m_options.onePerPicture)
        return std::nullopt;
    const bool avoidRepeats = failed.list == PickList::Pictures && m_options.noRepeats;
    const std::optional<int> position = drawPosition(failed.list, avoidRepeats);
    if (!position)
        return std::nullopt;
    const DrawnPicture drawn { folder(failed.list) + names(failed.list).at(*position),
                               failed.list,
                               *position };
    record(plan, failed.list, *position);
    plan.pictures[index] = drawn;
    return drawn;
}
