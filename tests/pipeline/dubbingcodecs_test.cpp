#include "pipeline/run/videomaker.h"
#include "runfixture.h"
#include "pipeline/run/tmpfolder.h"

using namespace Qt::StringLiterals;

namespace {

// One dubbing, the videos made of it and the audio coding each video carries, as the probe
// names it: the dubbing's own where it is copied.
struct Dubbing
{
    QString name;
    QStringList codec; // encoder options that make the dubbing
    struct Video
    {
        QString type;
        bool compress;
        QString audioCodec;
    };
    QList<Video> videos;
};

void PrintTo(const Dubbing &dubbing, std::ostream *os)
{
    *os << dubbing.name.toStdString();
}

// Videos of the main program from dubbings of every coding the audio list takes, into every
// output type, with the real encoder.
struct DubbingIntoEveryType
    : RunFixture
    , testing::WithParamInterface<Dubbing>
{
    DubbingIntoEveryType()
    {
        addPicture(u"a b.jpg"_s, Qt::red);
        addRequired(u"必选.jpg"_s, Qt::white);
        host.options.picturesPerVideo = 1;
        host.options.requiredPosition = 0;
        EXPECT_TRUE(testmedia::makePicture(
            host.environment.dataDir + u"BlackCanvas.jpg"_s, 160, 90, Qt::black));
    }

    // The dubbing made with the encoder's options (a one-second tone), as the only audio entry.
    void useDubbing(const QString &name, const QStringList &codec)
    {
        const QString path = host.options.audioDir + name;
        ASSERT_TRUE(testmedia::runEncoder(
            QStringList { u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1:sample_rate=48000"_s }
            + codec + QStringList { path }));
        host.lists.audio = { name };
        host.lists.audioFiles = host.lists.audio;
    }

    VideoOutcome makeVideo(const QString &type)
    {
        host.options.outputType = type;
        const Result<DirectoryHandle> tmpFolder
            = openTmpFolder(host.environment.tmpRoot, TMP_FOLDER_NAME);
        const VideoRequest request {
            host.options.outputDir, tmpFolder, 0, QSize(160, 90), 1, type, 1
        };
        return MakeOneVideo(host, request, [] { return false; });
    }
};

TEST_P(DubbingIntoEveryType, GivesAPlayableVideoWithItsSound)
{
    const Dubbing &dubbing = GetParam();
    useDubbing(dubbing.name, dubbing.codec);
    // As long as the dubbing, give or take an encoder's audio frame of padding.
    const double length = testmedia::probe(host.options.audioDir + dubbing.name).duration;
    ASSERT_GT(length, 0.9);
    for (const Dubbing::Video &v : dubbing.videos) {
        SCOPED_TRACE(v.compress ? v.type.toStdString() + " compressed" : v.type.toStdString());
        host.options.compress = v.compress;
        const QString output = host.options.outputDir
            + u"%1.%2"_s.arg(host.made, 6, 10, QLatin1Char('0')).arg(v.type);
        const int made = host.made;

        ASSERT_EQ(makeVideo(v.type), VideoOutcome::Made);

        EXPECT_EQ(host.made, made + 1);
        const testmedia::Probe video = testmedia::probe(output, true);
        ASSERT_TRUE(video.ok);
        EXPECT_EQ(video.videoStreams, 1);
        EXPECT_EQ(video.audioStreams, 1);
        EXPECT_EQ(video.audioCodec, v.audioCodec);
        EXPECT_EQ(video.width, 160);
        // The frames follow MediaInfo's length, which for WMA counts the last packet whole.
        EXPECT_NEAR(video.videoFrames, length * 25, 2.0);
        EXPECT_NEAR(video.duration, length, 0.1);
        // Sound and pictures decode to the end without an error.
        EXPECT_TRUE(
            testmedia::runEncoder({ u"-xerror"_s, u"-i"_s, output, u"-f"_s, u"null"_s, u"-"_s }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codings,
    DubbingIntoEveryType,
    testing::Values(Dubbing { u"pcm 配音.wav"_s,
                              {},
                              { { u"mp4"_s, false, u"aac"_s },
                                { u"mp4"_s, true, u"aac"_s },
                                { u"avi"_s, false, u"pcm_s16le"_s },
                                { u"flv"_s, false, u"mp3"_s } } },
                    Dubbing { u"aac.m4a"_s,
                              {},
                              { { u"mp4"_s, false, u"aac"_s },
                                { u"avi"_s, false, u"aac"_s },
                                { u"flv"_s, false, u"aac"_s } } },
                    Dubbing { u"windows.wma"_s,
                              { u"-c:a"_s, u"wmav2"_s },
                              { { u"mp4"_s, false, u"aac"_s },
                                { u"avi"_s, false, u"wmav2"_s },
                                { u"flv"_s, false, u"mp3"_s } } },
                    Dubbing { u"layer 2.mp2"_s, {}, { { u"flv"_s, false, u"mp3"_s } } }));

} // namespace
