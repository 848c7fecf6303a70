#include <filesystem>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "pipeline/run/framebudget.h"
#include "pipeline/run/framecomposer.h"
#include "../imaging/testpictures.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int W = 64;
constexpr int H = 36;
const QColor COLORS[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::white };

struct FrameComposerFixture : testing::Test
{
    FrameComposerFixture()
    {
        tmpFolder = dir.filePath(u"MvrTmp/"_s);
        dataDir = dir.filePath(u"data/"_s);
        QDir().mkpath(tmpFolder);
        QDir().mkpath(dataDir);
        QImage black(W, H, QImage::Format_RGB32);
        black.fill(Qt::black);
        black.save(dataDir + u"BlackCanvas.jpg"_s);
        for (int k = 0; k < 5; ++k) {
            QImage picture(80, 40, QImage::Format_RGB32);
            picture.fill(COLORS[k]);
            pictures.append(dir.filePath(u"picture %1.jpg"_s.arg(k)));
            picture.save(pictures.last());
        }
    }

    VideoPlan plan(int totalFrames, int slots) const
    {
        VideoPlan plan;
        plan.width = W;
        plan.height = H;
        for (int k = 0; k < slots; ++k)
            plan.pictures.append({ pictures.at(k), PickList::Pictures, k });
        plan.slotCount = slots;
        plan.totalFrames = totalFrames;
        plan.framesPerSlot = totalFrames / slots;
        plan.frameCounter = 1;
        return plan;
    }

    // Composes plan; lastStep gets the frame counter of the last step.
    bool compose(
        VideoPlan &plan,
        FrameComposer::Settings settings,
        int &lastStep,
        const FrameComposer::Replace &replace = [](int) { return std::nullopt; })
    {
        settings.tmpFolder = tmpFolder;
        settings.dataDir = dataDir;
        FrameComposer composer(settings, zoomRect);
        return composer.compose(plan, replace, [&lastStep](int counter) {
            lastStep = counter;
            return true;
        });
    }

    QStringList frameFiles() const { return QDir(tmpFolder).entryList(QDir::Files, QDir::Name); }

    // Every file of the temporary folder and the scratch picture, by name.
    QMap<QString, QByteArray> folderContents() const
    {
        QMap<QString, QByteArray> contents;
        for (const QString &name : frameFiles())
            contents.insert(name, testpictures::fileBytes(tmpFolder + name));
        contents.insert(u"scratch"_s, testpictures::fileBytes(dataDir + u"Tmp.jpg"_s));
        return contents;
    }

    QColor colorOf(int frame, bool sevenDigits = false, int x = W / 2, int y = H / 2) const
    {
        return QImage(tmpFolder + frameFileName(frame, sevenDigits)).pixelColor(x, y);
    }

    static bool near(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
            && std::abs(a.blue() - b.blue()) < 24;
    }

    QStringList numbered(int first, int last, bool sevenDigits) const
    {
        QStringList names;
        for (int n = first; n <= last; ++n)
            names.append(frameFileName(n, sevenDigits));
        return names;
    }

    QTemporaryDir dir;
    QString tmpFolder;
    QString dataDir;
    QStringList pictures;
    ZoomRect zoomRect;
};

TEST_F(FrameComposerFixture, FileNamesOfTheSequence)
{
    struct Case
    {
        const char *name;
        int total;
        int slots;
        int effect;
        bool onePerPicture;
        int lastFrame;
    };
    const Case cases[] = {
        { "T 250, S 4: slots of 62, the last one runs to 250", 250, 4, 0, false, 250 },
        { "T 100, S 4: the last slot keeps its extra copy", 100, 4, 0, false, 101 },
        { "T 250, S 4 with effect: 248 effect frames and one fill frame", 250, 4, 1, false, 249 },
        { "F 0: every slot composed and copied, the next one overwriting", 3, 4, 0, false, 5 },
        { "F 0 with effect: one frame per slot", 3, 4, 2, false, 4 },
        { "one per picture: the picture fills the length", 50, 3, 0, true, 50 },
        { "one per picture with effect", 50, 3, 4, true, 49 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tmpFolder).removeRecursively();
        QDir().mkpath(tmpFolder);
        VideoPlan video = plan(c.total, c.slots);
        FrameComposer::Settings settings;
        settings.effect = c.effect;
        settings.onePerPicture = c.onePerPicture;
        int lastStep = 0;
        ASSERT_TRUE(compose(video, settings, lastStep));
        EXPECT_EQ(frameFiles(), numbered(1, c.lastFrame, c.effect != 0));
        EXPECT_EQ(lastStep, video.frameCounter);
    }
}

// Copies are links of the composed frame; composing the next slot over the last copy of a slot
// must not write through the link into the slot's other frames.
TEST_F(FrameComposerFixture, SlotsShowTheirPicturesAndLinksAreNotWrittenThrough)
{
    VideoPlan video = plan(250, 4);
    int lastStep = 0;
    ASSERT_TRUE(compose(video, {}, lastStep));
    const struct
    {
        int first;
        int last;
        int picture;
    } slots[] = { { 1, 62, 0 }, { 63, 124, 1 }, { 125, 186, 2 }, { 187, 250, 3 } };
    for (const auto &slot : slots) {
        SCOPED_TRACE(slot.first);
        EXPECT_TRUE(near(colorOf(slot.first), COLORS[slot.picture]));
        EXPECT_TRUE(near(colorOf(slot.last), COLORS[slot.picture]));
    }
    EXPECT_GT(std::filesystem::hard_link_count(QString(tmpFolder + u"000001.jpg"_s).toStdString()),
              1u);
}

TEST_F(FrameComposerFixture, LetterboxCentresOnTheBlackCanvas)
{
    // 80 x 40 at 64 x 36: 64 x 32 placed at y = 2.
    VideoPlan video = plan(10, 1);
    FrameComposer::Settings settings;
    settings.stretchToFrame = false;
    int lastStep = 0;
    ASSERT_TRUE(compose(video, settings, lastStep));
    EXPECT_TRUE(near(colorOf(1, false, W / 2, 0), Qt::black));
    EXPECT_TRUE(near(colorOf(1, false, W / 2, H - 1), Qt::black));
    EXPECT_TRUE(near(colorOf(1, false, W / 2, 3), COLORS[0]));
    EXPECT_TRUE(near(colorOf(1, false, 0, H / 2), COLORS[0]));
}

TEST_F(FrameComposerFixture, UnreadablePictureIsReplacedWithoutAGap)
{
    QFile broken(dir.filePath(u"broken.jpg"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    VideoPlan video = plan(100, 4);
    video.pictures[1].path = broken.fileName();
    QList<int> asked;
    const auto replace = [&](int index) -> std::optional<QString> {
        asked.append(index);
        return pictures.at(4);
    };
    int lastStep = 0;
    ASSERT_TRUE(compose(video, {}, lastStep, replace));
    EXPECT_EQ(asked, QList<int> { 1 });
    EXPECT_EQ(frameFiles(), numbered(1, 101, false));
    EXPECT_TRUE(near(colorOf(26), COLORS[4]));

    // No replacement left: the video fails rather than leave a gap.
    VideoPlan failing = plan(100, 4);
    failing.pictures[2].path = broken.fileName();
    EXPECT_FALSE(compose(failing, {}, lastStep));
}

// Composing and drawing on many threads must give what doing it one after another gives: the
// same files, the same bytes, the same replacement asked for, the same progress in the same order
// and the same zoom rectangle left for the next video.
TEST_F(FrameComposerFixture, FramesOnManyThreadsEqualThoseMadeOneAfterAnother)
{
    // Photos of three shapes and two formats; the third one cannot be read.
    const QString shapes[] = { dir.filePath(u"wide.jpg"_s),
                               dir.filePath(u"tall.png"_s),
                               dir.filePath(u"broken.jpg"_s),
                               dir.filePath(u"small.jpg"_s) };
    ASSERT_TRUE(testpictures::pattern(400, 300).save(shapes[0], nullptr, 90));
    ASSERT_TRUE(testpictures::pattern(150, 200).save(shapes[1]));
    ASSERT_TRUE(testpictures::writeBytes(shapes[2], "not a picture"));
    ASSERT_TRUE(testpictures::pattern(60, 34).save(shapes[3], nullptr, 90));
    struct Case
    {
        const char *name;
        int total;
        int slots;
        int effect;
        bool stretch;
    };
    // 430 frames over 2 slots: the long fade and blur with unchanged middles and the zoom-out
    // from frame 100's rectangle; 50 over 3: the short forms; 3 over 4: no frames of its own.
    const Case cases[] = {
        { "long fade", 430, 2, 1, false },
        { "long zoom in and out", 430, 2, 2, false },
        { "long zoom in", 430, 2, 3, true },
        { "long blur", 430, 2, 4, true },
        { "short fade", 50, 3, 1, true },
        { "short zoom in and out", 50, 3, 2, false },
        { "short zoom in", 50, 3, 3, false },
        { "short blur", 50, 3, 4, false },
        { "one frame per slot", 3, 4, 2, false },
        { "no effect, letterboxed", 250, 4, 0, false },
        { "no effect, stretched", 100, 4, 0, true },
        { "no effect, no frames of its own", 3, 4, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome
        {
            QMap<QString, QByteArray> files;
            QList<int> steps;
            QList<int> replaced;
            ZoomRect zoomRect;
        } outcomes[2];
        for (const int threads : { 1, 8 }) {
            Outcome &outcome = outcomes[threads == 1 ? 0 : 1];
            QDir(tmpFolder).removeRecursively();
            QDir().mkpath(tmpFolder);
            QFile::remove(dataDir + u"Tmp.jpg"_s);
            zoomRect = ZoomRect { 1, 2, 3, 4 };
            VideoPlan video = plan(c.total, c.slots);
            for (int k = 0; k < c.slots; ++k)
                video.pictures[k].path = shapes[k % 3];
            FrameComposer::Settings settings;
            settings.tmpFolder = tmpFolder;
            settings.dataDir = dataDir;
            settings.effect = c.effect;
            settings.stretchToFrame = c.stretch;
            settings.threads = threads;
            FrameComposer composer(settings, zoomRect);
            const auto replace = [&](int index) -> std::optional<QString> {
                outcome.replaced.append(index);
                return shapes[3];
            };
            ASSERT_TRUE(composer.compose(video, replace, [&](int counter) {
                outcome.steps.append(counter);
                return true;
            }));
            outcome.files = folderContents();
            outcome.zoomRect = zoomRect;
        }
        EXPECT_EQ(outcomes[1].files.keys(), outcomes[0].files.keys());
        for (auto file = outcomes[0].files.cbegin(); file != outcomes[0].files.cend(); ++file)
            EXPECT_TRUE(outcomes[1].files.value(file.key()) == file.value())
                << file.key().toStdString();
        EXPECT_EQ(outcomes[1].steps, outcomes[0].steps);
        EXPECT_EQ(outcomes[1].replaced, outcomes[0].replaced);
        EXPECT_EQ(outcomes[1].zoomRect, outcomes[0].zoomRect);
        // The sequence itself: every frame reported once, in order.
        ASSERT_FALSE(outcomes[0].steps.isEmpty());
        for (int k = 0; k < outcomes[0].steps.size(); ++k)
            EXPECT_EQ(outcomes[0].steps[k], k + 2);
    }
}

} // namespace
