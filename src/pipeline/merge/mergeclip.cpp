#include "mergeclip.h"

#include <QFileInfo>

#include "platform/sourcefile.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/encoder/outputnames.h"
#include "pipeline/merge/mainvideoaudio.h"

using namespace Qt::StringLiterals;

namespace {

const QString TAIL_FOLDER_NAME = QStringLiteral("Tail");
// The rate of the clip's frames, and of a main video whose rate cannot be read.
constexpr int DEFAULT_FRAME_RATE = 25;

} // namespace

MergeClip::MergeClip(const RunOptions &options,
                     const RunEnvironment &environment,
                     const QString &tmpFolder)
    : m_options(options)
    , m_environment(environment)
    , m_tmpFolder(tmpFolder)
{ }

bool MergeClip::chooseMainVideo(const QString &path)
{
    m_mainFile = openSourceFile(path).value_or(nullptr);
    const std::optional<MainVideoFacts> facts
        = m_mainFile ? readMainVideo(openedFilePath(*m_mainFile)) : std::nullopt;
    m_facts = facts.value_or(MainVideoFacts {});
    m_facts.video.path = path;
    if (!facts) {
        m_failure = MergeFailure::SizeUnreadable;
        return false;
    }
    // "-r 0" would make the encoder refuse every piece of this video.
    if (m_facts.video.frameRate <= 0)
        m_facts.video.frameRate = DEFAULT_FRAME_RATE;
    m_failure = MergeFailure::ClipNotMade;
    return true;
}

MainVideoFacts MergeClip::encoderFacts() const
{
    MainVideoFacts facts = m_facts;
    facts.video.path = openedFilePath(*m_mainFile);
    return facts;
}

bool MergeClip::renewsTail() const
{
    return !m_options.mergeAtEnd && m_options.mergeAtBothEnds && m_options.renewTail;
}

QString MergeClip::tailFrameFolder() const
{
    return m_tmpFolder + TAIL_FOLDER_NAME + u'/';
}

void MergeClip::startExtraction(const EncoderLocation &encoder)
{
    if (m_failure != MergeFailure::ClipNotMade)
        return;
    const MainVideoFacts facts = encoderFacts();
    StartEncoder(encoder,
                 mainVideoFramesArguments(m_tmpFolder, facts.video.path, facts.video.frameRate));
    const QString audio = mainAudioArguments(m_tmpFolder, m_environment.dataDir, facts);
    if (!audio.isEmpty())
        StartEncoder(encoder, audio);
}

void MergeClip::abandon(const EncoderLocation &encoder)
{
    if (m_failure == MergeFailure::ClipNotMade)
        WaitForEncoder(encoder, {}, {});
}

bool MergeClip::startEncodes(const EncoderLocation &encoder)
{
    if (m_failure != MergeFailure::ClipNotMade)
        return false;
    WaitForEncoder(encoder, {}, {});
    if (!extractionComplete()) {
        m_failure = MergeFailure::ExtractionFailed;
        return false;
    }
    StartEncoder(encoder, clipArgumentsFor(chooseFramePattern(m_tmpFolder), clipPath()));
    StartEncoder(
        encoder,
        mainVideoReencodeArguments(
            m_tmpFolder, mainVideo().frameRate, mainVideo().bitRate, m_options.outputType));
    if (renewsTail()) {
        const bool effectFrames = QFileInfo::exists(tailFrameFolder() + u"0000001.jpg"_s);
        const QString pattern = effectFrames ? u"%07d"_s : u"%06d"_s;
        StartEncoder(encoder, clipArgumentsFor(TAIL_FOLDER_NAME + u'/' + pattern, tailPath()));
    }
    m_failure = MergeFailure::None;
    return true;
}

QStringList MergeClip::sizeFiles() const
{
    QStringList files { clipPath(), mainPath() };
    if (renewsTail())
        files.append(tailPath());
    return files;
}

QStringList MergeClip::joinParts() const
{
    if (m_failure != MergeFailure::None)
        return {};
    if (m_options.mergeAtEnd)
        return { mainPath(), clipPath() };
    if (m_options.mergeAtBothEnds)
        return { clipPath(), mainPath(), renewsTail() ? tailPath() : clipPath() };
    return { clipPath(), mainPath() };
}

QString MergeClip::clipPath() const
{
    return mergeClipPath(m_tmpFolder, m_options.outputType);
}

QString MergeClip::mainPath() const
{
    return m_tmpFolder + u"Main."_s + m_options.outputType;
}

QString MergeClip::tailPath() const
{
    return tailClipPath(m_tmpFolder, m_options.outputType);
}

QString MergeClip::clipArgumentsFor(const QString &framePattern, const QString &path) const
{
    return makeOneVideoArguments(m_options,
                                 m_tmpFolder,
                                 m_environment.dataDir + u"Audio.mp3"_s,
                                 framePattern,
                                 path,
                                 mainVideo().frameRate,
                                 mainVideo().bitRate);
}

bool MergeClip::extractionComplete() const
{
    return QFileInfo::exists(m_tmpFolder + u"M00000001.jpg"_s)
        && QFileInfo(m_tmpFolder + u"Main.mp3"_s).size() > 0;
}
