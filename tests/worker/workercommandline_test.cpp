#include <gtest/gtest.h>

#include "pipeline/run/runoptions.h"
#include "pipeline/workers/workercommandline.h"

using namespace Qt::StringLiterals;

namespace {

RunOptions optionsFor(const QString &runLimit, int workers)
{
    RunOptions o;
    o.runLimitText = runLimit;
    o.workerCount = workers;
    o.useWorkers = true;
    o.limitRun = true;
    o.picturesPerVideo = 3;
    o.requiredPosition = 0;
    o.compress = false;
    o.outputTypeIndex = 0;
    o.outputType = u"mp4"_s;
    o.outputSize = u"960x540"_s;
    o.picDir = u"/src/图片 a/"_s;
    o.mustDir = u"/src/must \"q\"/"_s;
    o.audioDir = u"/src/audio/"_s;
    o.outputDir = u"/data/处理好的/"_s;
    o.nameAfterAudio = false;
    return o;
}

RunEnvironment environment()
{
    return { u"/data/"_s, u"/tmp/"_s, u"Quorvel64.exe"_s, u"/dist/"_s };
}

// A valid line with one field replaced.
QString lineWith(int index, const QString &value)
{
    QStringList fields
        = workerCommandLine(optionsFor(u"9"_s, 3), environment(), 2).toString().split(u'\t');
    fields[index] = value;
    return fields.join(u'\t');
}

} // namespace

TEST(WorkerShare, DividesTheRunCountAndTheLastTakesTheRest)
{
    struct Case
    {
        const char *name;
        QString runLimit;
        int workers;
        QList<int> shares;
        QList<int> starts;
    };
    const Case cases[] = {
        { "1000 over 3", u"1000"_s, 3, { 333, 333, 334 }, { 0, 333, 666 } },
        { "10 over 4", u"10"_s, 4, { 2, 2, 2, 4 }, { 0, 2, 4, 6 } },
        { "2 over 3", u"2"_s, 3, { 0, 0, 2 }, { 0, 0, 0 } },
        { "7 over 3", u"7"_s, 3, { 2, 2, 3 }, { 0, 2, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunOptions options = optionsFor(c.runLimit, c.workers);
        int sum = 0;
        for (int k = 1; k <= c.workers; ++k) {
            const WorkerCommandLine line = workerCommandLine(options, environment(), k);
            EXPECT_EQ(line.workerNo, k);
            EXPECT_EQ(line.shareCount, c.shares.at(k - 1));
            EXPECT_EQ(line.startIndex, c.starts.at(k - 1));
            sum += line.shareCount;
        }
        EXPECT_EQ(sum, options.runLimit());
    }
}

TEST(WorkerCommandLine, SixteenTabSeparatedFieldsInTheirOrder)
{
    RunOptions options = optionsFor(u"9"_s, 3);
    const QString text = workerCommandLine(options, environment(), 2).toString();
    EXPECT_EQ(text,
              u"2\t3\t3\t1\t3\t0\t0\t0\t960x540\t/src/图片 a/\t/src/must \"q\"/\t/src/audio/\t/tmp/"
              "\t/data/处理好的/\t/data/\t0"_s);

    options.limitRun = false;
    options.compress = true;
    options.nameAfterAudio = true;
    options.outputTypeIndex = 2;
    options.picturesPerVideo = 10;
    options.requiredPosition = 11;
    const QStringList fields = workerCommandLine(options, environment(), 3).toString().split(u'\t');
    ASSERT_EQ(fields.size(), 16);
    EXPECT_EQ(fields.mid(0, 8),
              (QStringList { u"3"_s, u"6"_s, u"3"_s, u"0"_s, u"10"_s, u"11"_s, u"1"_s, u"2"_s }));
    EXPECT_EQ(fields.at(15), u"1"_s);
}

TEST(WorkerCommandLine, ParsesWhatItWrites)
{
    const WorkerCommandLine written = workerCommandLine(optionsFor(u"1000"_s, 3), environment(), 3);
    const Result<WorkerCommandLine> read = WorkerCommandLine::parse(written.toString());
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    EXPECT_EQ(*read, written);
    EXPECT_EQ(read->shareCount, 334);
    EXPECT_EQ(read->outputType(), u"mp4"_s);
}

TEST(WorkerCommandLine, FieldsReadAsTheirTypes)
{
    struct Case
    {
        const char *name;
        int index;
        QString value;
        int WorkerCommandLine::*member;
        int expected;
    };
    const Case cases[] = {
        { "half to even down", 2, u"2.5"_s, &WorkerCommandLine::shareCount, 2 },
        { "half to even up", 2, u"3.5"_s, &WorkerCommandLine::shareCount, 4 },
        { "negative share kept", 2, u"-4"_s, &WorkerCommandLine::shareCount, -4 },
        { "limit run leading number", 3, u"1abc"_s, &WorkerCommandLine::limitRun, 1 },
        { "limit run without number", 3, u"yes"_s, &WorkerCommandLine::limitRun, 0 },
        { "limit run empty", 3, QString(), &WorkerCommandLine::limitRun, 0 },
        { "grayed check box", 6, u"2"_s, &WorkerCommandLine::compress, 2 },
        { "no output type chosen", 7, u"-1"_s, &WorkerCommandLine::outputTypeIndex, -1 },
        { "worker number beyond ten", 0, u"12"_s, &WorkerCommandLine::workerNo, 12 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<WorkerCommandLine> read = WorkerCommandLine::parse(lineWith(c.index, c.value));
        ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
        EXPECT_EQ((*read).*c.member, c.expected);
    }
    const Result<WorkerCommandLine> texts = WorkerCommandLine::parse(lineWith(4, u" 4 "_s));
    ASSERT_TRUE(texts.ok());
    EXPECT_EQ(texts->picturesPerVideo, u" 4 "_s);
    EXPECT_EQ(texts->outputType(), u"mp4"_s);
}

TEST(WorkerCommandLine, RefusesLinesItCannotRead)
{
    const QString valid = lineWith(0, u"2"_s);
    const QStringList fields = valid.split(u'\t');
    struct Case
    {
        const char *name;
        QString line;
        const char *mentions;
    };
    const Case cases[] = {
        { "fifteen fields", fields.mid(0, 15).join(u'\t'), "有15个字段" },
        { "one field", u"5"_s, "有1个字段" },
        { "worker number not a number", lineWith(0, u"two"_s), "WorkerNo" },
        { "worker number empty", lineWith(0, QString()), "WorkerNo" },
        { "worker number beyond 16 bits", lineWith(0, u"40000"_s), "WorkerNo" },
        { "share beyond 32 bits", lineWith(2, u"3000000000"_s), "ShareCount" },
        { "limit run 3", lineWith(3, u"3"_s), "LimitRun" },
        { "pictures not a number", lineWith(4, u"three"_s), "PicturesPerVideo" },
        { "position beyond 16 bits", lineWith(5, u"70000"_s), "RequiredPosition" },
        { "compress 5", lineWith(6, u"5"_s), "Compress" },
        { "output type 3", lineWith(7, u"3"_s), "OutputType" },
        { "output type -2", lineWith(7, u"-2"_s), "OutputType" },
        { "name after audio not a number", lineWith(15, u"x"_s), "NameAfterAudio" },
        { "infinite", lineWith(1, u"inf"_s), "StartIndex" },
        { "size without x", lineWith(8, u"64by36"_s), "OutputSize" },
        { "size of no pixels", lineWith(8, u"0x540"_s), "OutputSize" },
        { "size beyond the largest frame", lineWith(8, u"8193x540"_s), "OutputSize" },
        { "size beyond 32 bits", lineWith(8, u"2147483647x2147483647"_s), "OutputSize" },
        { "no picture folder", lineWith(9, QString()), "PicDir" },
        { "no output folder", lineWith(13, QString()), "OutputDir" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<WorkerCommandLine> read = WorkerCommandLine::parse(c.line);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, ErrorKind::InvalidInput);
        EXPECT_TRUE(read.error().message.contains(QString::fromUtf8(c.mentions)))
            << read.error().message.toStdString();
    }
}

TEST(WorkerCommandLine, IgnoresFieldsAfterTheSixteenth)
{
    const QString valid = lineWith(0, u"2"_s);
    const Result<WorkerCommandLine> read = WorkerCommandLine::parse(valid + u"\tsurplus\tmore"_s);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, *WorkerCommandLine::parse(valid));
    EXPECT_EQ(read->nameAfterAudio, 0);
}

TEST(WorkerCommandLine, FoldersWithoutTheirSeparatorGetIt)
{
    struct Case
    {
        int index;
        QString WorkerCommandLine::*folder;
    };
    const Case cases[] = {
        { 9, &WorkerCommandLine::picDir },     { 10, &WorkerCommandLine::mustDir },
        { 11, &WorkerCommandLine::audioDir },  { 12, &WorkerCommandLine::tmpRoot },
        { 13, &WorkerCommandLine::outputDir }, { 14, &WorkerCommandLine::dataDir },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        for (const QString &value : { u"/x/文件 夹"_s, u"/x/文件 夹/"_s }) {
            const Result<WorkerCommandLine> read
                = WorkerCommandLine::parse(lineWith(c.index, value));
            ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
            EXPECT_EQ((*read).*c.folder, u"/x/文件 夹/"_s);
        }
    }
    const Result<WorkerCommandLine> largest = WorkerCommandLine::parse(lineWith(8, u"8192x8192"_s));
    ASSERT_TRUE(largest.ok());
    EXPECT_EQ(largest->outputSize, u"8192x8192"_s);
}
