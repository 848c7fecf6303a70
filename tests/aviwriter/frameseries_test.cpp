/*
 * Checks how a folder becomes an ordered series of frames. naturalLess is tested alone as a sort
 * order, then listFrameSeries is run on a real folder, where it filters names by wildcard, sorts
 * them and adds up their sizes, or returns an error.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "aviwriter/frameseries.h"

using namespace Qt::StringLiterals;

TEST(FrameSeries, NaturalOrderComparesNumbersByValue)
{
    // Digits compare as numbers wherever they stand, so "10" < "000011" < "99" and "img 9 y" <
    // "img 10 a"; letters compare without case, so "a2" < "A10" < "b1".
    const QStringList ordered = {
        u"0.jpg"_s,       u"1.jpg"_s,        u"2.jpg"_s,   u"10.jpg"_s,
        u"000011.jpg"_s,  u"0000012.jpg"_s,  u"99.jpg"_s,  u"100.jpg"_s,
        u"a2.jpg"_s,      u"A10.jpg"_s,      u"b1.jpg"_s,  u"img 9 x.jpg"_s,
        u"img 9 y.jpg"_s, u"img 10 a.jpg"_s, u"帧2.jpg"_s, u"帧10.jpg"_s,
    };
    QStringList shuffled = ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[3], shuffled[11]);
    std::sort(shuffled.begin(), shuffled.end(), naturalLess);
    EXPECT_EQ(shuffled, ordered);

    // Names equal but for leading zeros or case still have one fixed order.
    EXPECT_NE(naturalLess(u"01.jpg"_s, u"1.jpg"_s), naturalLess(u"1.jpg"_s, u"01.jpg"_s));
    // Exactly one direction may hold; if both were false, std::sort could leave the two in either
    // order.
    EXPECT_NE(naturalLess(u"A.jpg"_s, u"a.jpg"_s), naturalLess(u"a.jpg"_s, u"A.jpg"_s));
}

TEST(FrameSeries, ListsMatchingFilesWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"帧 folder"_s);
    // A folder with a matching name, which must not be listed.
    QDir().mkpath(folder + u"/sub.jpg"_s);
    const QStringList files
        = { u"1.jpg"_s, u"2.JPG"_s, u"10.Jpg"_s, u"3.jpeg"_s, u"4.png"_s, u".5.jpg"_s };
    for (const QString &name : files) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Not JPEG data, yet listed: the content is not checked at this stage.
        file.write(QByteArray(100, 'x'));
    }
    struct Case
    {
        QString pattern;
        QStringList names;
    };
    const Case cases[] = {
        { u"*.jpg"_s, { u"1.jpg"_s, u"2.JPG"_s, u"10.Jpg"_s } },
        { u"*.JPG; *.jpeg"_s, { u"1.jpg"_s, u"2.JPG"_s, u"3.jpeg"_s, u"10.Jpg"_s } },
        { u""_s, { u"1.jpg"_s, u"2.JPG"_s, u"3.jpeg"_s, u"10.Jpg"_s } },
        { u"?.*"_s, { u"1.jpg"_s, u"2.JPG"_s, u"3.jpeg"_s, u"4.png"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        const Result<FrameSeries> series = listFrameSeries(folder + u'/', c.pattern);
        ASSERT_TRUE(series) << series.error().message.toStdString();
        EXPECT_EQ(series->names, c.names);
        // Three names make 300 bytes.
        EXPECT_EQ(series->totalBytes, 100 * c.names.size());
        EXPECT_EQ(series->folder, folder + u'/');
    }

    // No match is an error that names the pattern, not an empty series.
    const Result<FrameSeries> none = listFrameSeries(folder, u"*.gif"_s);
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().message.contains(u"*.gif"_s));
    const Result<FrameSeries> missing = listFrameSeries(folder + u"/gone"_s, u"*.jpg"_s);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
    EXPECT_FALSE(listFrameSeries(QString(), u"*.jpg"_s));
}
