#include <QSet>

#include <gtest/gtest.h>

#include "pipeline/run/picking.h"

using namespace Qt::StringLiterals;

namespace {

// Cycles through chosen generator values.
RandomValues sequence(QList<float> values)
{
    auto next = std::make_shared<qsizetype>(0);
    return [values, next] { return values.at((*next)++ % values.size()); };
}

struct PickingFixture : testing::Test
{
    PickingFixture()
    {
        options.picDir = u"/p/"_s;
        options.mustDir = u"/m/"_s;
        options.audioDir = u"/a/"_s;
        options.noRepeats = false;
        lists.pictures = { u"p0.jpg"_s, u"p1.jpg"_s, u"p2.jpg"_s, u"p3.jpg"_s, u"p4.jpg"_s };
        lists.pictureFiles = lists.pictures;
        lists.required = { u"r0.jpg"_s, u"r1.jpg"_s };
        lists.requiredFiles = { u"f0.jpg"_s, u"f1.jpg"_s, u"f2.jpg"_s };
        lists.audio = { u"one.mp3"_s, u"my song.v2.mp3"_s };
        lists.audioFiles = lists.audio;
    }

    static QList<PickList> kinds(const VideoPlan &plan)
    {
        QList<PickList> result;
        for (const DrawnPicture &picture : plan.pictures)
            result.append(picture.list);
        return result;
    }

    RunOptions options;
    RunLists lists;
};

constexpr PickList F2 = PickList::RequiredFiles;
constexpr PickList LN = PickList::Required;
constexpr PickList LM = PickList::Pictures;

TEST_F(PickingFixture, RowForEveryRequiredPosition)
{
    struct Case
    {
        const char *name;
        bool mute;
        int position;
        QList<PickList> row;
        int slots;
    };
    const Case cases[] = {
        { "no second required picture", false, 0, { F2, LM, LM, LM }, 4 },
        { "required first", false, 1, { F2, LN, LM, LM, LM }, 4 },
        { "required second, last picture not shown", false, 2, { F2, LM, LN, LM, LM }, 4 },
        { "required third", false, 3, { F2, LM, LM, LN, LM }, 4 },
        { "after the last picture gets a slot of its own", false, 4, { F2, LM, LM, LM, F2 }, 5 },
        { "mute draws no required picture", true, 2, { LM, LM, LM }, 3 },
        { "mute after the last", true, 4, { LM, LM, LM }, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.mute = c.mute;
        PictureDrawer drawer(options, lists, sequence({ 0.1f, 0.5f, 0.9f }));
        VideoPlan plan;
        ASSERT_TRUE(drawer.drawPictures(plan, c.position, 3, 1));
        ASSERT_TRUE(drawer.drawAudio(plan, u"/data/"_s, c.position, 3));
        EXPECT_EQ(kinds(plan), c.row);
        EXPECT_EQ(plan.slotCount, c.slots);
        EXPECT_EQ(plan.pictureMarks.size(), 3);
        EXPECT_EQ(plan.requiredMarks.size(), c.row.size() - 3);
        for (const DrawnPicture &picture : plan.pictures) {
            const QString folder = picture.list == LM ? u"/p/"_s : u"/m/"_s;
            const QStringList &names = picture.list == LM ? lists.pictures
                : picture.list == LN                      ? lists.required
                                                          : lists.requiredFiles;
            EXPECT_EQ(picture.path, folder + names.at(picture.position));
        }
    }
}

TEST_F(PickingFixture, AudioOrdinaryAndMute)
{
    options.nameAfterAudio = true;
    PictureDrawer drawer(options, lists, sequence({ 0.9f }));
    VideoPlan plan;
    ASSERT_TRUE(drawer.drawAudio(plan, u"/data/"_s, 0, 3));
    EXPECT_EQ(plan.audioMark, 1);
    EXPECT_EQ(plan.audioPath, u"/a/my song.v2.mp3"_s);
    EXPECT_EQ(plan.audioBaseName, u"my song.v2"_s);

    options.mute = true;
    options.clipSecondsText = u"7"_s;
    VideoPlan mute;
    ASSERT_TRUE(drawer.drawAudio(mute, u"/data/"_s, 0, 3));
    EXPECT_EQ(mute.audioMark, -1);
    EXPECT_EQ(mute.audioPath, u"/data/Audio.mp3"_s);
    EXPECT_EQ(mute.duration, 7.0);
    EXPECT_TRUE(mute.audioBaseName.isEmpty());

    options.mute = false;
    lists.audioFiles.clear();
    VideoPlan none;
    EXPECT_FALSE(drawer.drawAudio(none, u"/data/"_s, 0, 3));
}

TEST_F(PickingFixture, OnePerPictureTakesTheCounterPosition)
{
    options.mute = true;
    options.onePerPicture = true;
    for (const float r : { 0.0f, 0.5f, 0.99f }) {
        PictureDrawer drawer(options, lists, sequence({ r }));
        VideoPlan plan;
        ASSERT_TRUE(drawer.drawPictures(plan, 0, 3, 5));
        ASSERT_EQ(plan.pictures.size(), 1);
        EXPECT_EQ(plan.pictures.at(0).path, u"/p/p4.jpg"_s);
        EXPECT_EQ(plan.pictureMarks, QList<int> { 4 });
    }
    PictureDrawer drawer(options, lists, sequence({ 0.5f }));
    VideoPlan beyond;
    EXPECT_FALSE(drawer.drawPictures(beyond, 0, 3, 6));
}

TEST_F(PickingFixture, NoRepeatsUsesEveryEntryBeforeAnyRepeat)
{
    options.mute = true;
    options.noRepeats = true;
    struct Case
    {
        int listSize;
        int pictures;
    };
    // The generator favours one entry, so that only the no-repeat rule spreads the draws.
    for (const Case c : { Case { 5, 5 }, Case { 3, 3 }, Case { 2, 7 }, Case { 1, 4 } }) {
        SCOPED_TRACE(testing::Message() << c.listSize << " entries, " << c.pictures << " pictures");
        lists.pictures = lists.pictures.mid(0, c.listSize);
        PictureDrawer drawer(options, lists, sequence({ 0.99f, 0.99f, 0.99f, 0.3f, 0.0f, 0.6f }));
        VideoPlan plan;
        ASSERT_TRUE(drawer.drawPictures(plan, 0, c.pictures, 1));
        ASSERT_EQ(plan.pictureMarks.size(), c.pictures);
        for (int start = 0; start < c.pictures; start += c.listSize) {
            const QList<int> round = plan.pictureMarks.mid(start, c.listSize);
            EXPECT_EQ(QSet<int>(round.begin(), round.end()).size(), round.size());
        }
    }
}

TEST_F(PickingFixture, EmptyPickListFailsTheDraw)
{
    lists.pictures.clear();
    PictureDrawer drawer(options, lists, sequence({ 0.5f }));
    VideoPlan plan;
    EXPECT_FALSE(drawer.drawPictures(plan, 0, 3, 1));
}

TEST_F(PickingFixture, UnreadablePictureIsReplacedFromTheSameList)
{
    options.noRepeats = true;
    lists.pictures = { u"p0.jpg"_s, u"p1.jpg"_s, u"p2.jpg"_s };
    PictureDrawer drawer(options, lists, sequence({ 0.0f, 0.5f, 0.99f }));
    VideoPlan plan;
    ASSERT_TRUE(drawer.drawPictures(plan, 2, 2, 1));
    ASSERT_EQ(kinds(plan), (QList<PickList> { F2, LM, LN, LM }));

    // Every picture but one fails: the replacements end on the one that is left, then run out.
    QSet<int> failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        failed.insert(plan.pictures.at(1).position);
        const std::optional<DrawnPicture> next = drawer.replace(plan, 1);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->list, LM);
        EXPECT_FALSE(failed.contains(next->position));
        EXPECT_EQ(plan.pictures.at(1).path, next->path);
    }
    EXPECT_FALSE(drawer.replace(plan, 1).has_value());

    const std::optional<DrawnPicture> required = drawer.replace(plan, 2);
    ASSERT_TRUE(required.has_value());
    EXPECT_EQ(required->list, LN);
    EXPECT_EQ(plan.requiredMarks.size(), 3);
}

TEST_F(PickingFixture, OnePerPictureHasNoReplacement)
{
    options.mute = true;
    options.onePerPicture = true;
    PictureDrawer drawer(options, lists, sequence({ 0.5f }));
    VideoPlan plan;
    ASSERT_TRUE(drawer.drawPictures(plan, 0, 3, 2));
    EXPECT_FALSE(drawer.replace(plan, 0).has_value());
}

} // namespace
