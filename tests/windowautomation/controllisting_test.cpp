#include "windowautomation/controllisting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "privatexserver.h"
#include "testwindows.h"

using namespace Qt::StringLiterals;

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

TEST(ListingLine, CleansTheWindowsOwnLineAndInnerLinesDifferently)
{
    const QChar nul(0);
    struct Case
    {
        const char *name;
        ControlFacts facts;
        QString first;
        QString inner;
    } cases[] = {
        { "plain",
          { 7, 12, u"Button"_s, u"OK"_s },
          u"7\t0\tButton\tOK\r\n"_s,
          u"7\t12\tButton\tOK\r\n"_s },
        { "two-line text",
          { 7, 3, u"Edit"_s, u"a\r\nb"_s },
          u"7\t0\tEdit\ta\r\nb\r\n"_s,
          u"7\t3\tEdit\ta b\r\n"_s },
        { "lone CR and LF stay",
          { 7, 3, u"Edit"_s, u"a\rb\nc"_s },
          u"7\t0\tEdit\ta\rb\nc\r\n"_s,
          u"7\t3\tEdit\ta\rb\nc\r\n"_s },
        { "class with a space",
          { 7, 1, u"My Class"_s, u""_s },
          u"7\t0\tMyClass\t\r\n"_s,
          u"7\t1\tMy Class\t\r\n"_s },
        { "NULs",
          { 7, 1, u"Cl"_s + nul + u"ass"_s, u"ab"_s + nul + u"cd"_s },
          u"7\t0\tClass\tabcd\r\n"_s,
          u"7\t1\tCl\tab\r\n"_s },
        { "negative handle and id",
          { -5, -12, u"C"_s, u"t"_s },
          u"-5\t0\tC\tt\r\n"_s,
          u"-5\t-12\tC\tt\r\n"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstListingLine(c.facts), c.first);
        EXPECT_EQ(innerListingLine(c.facts), c.inner);
    }
}

class Listing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(m_windows.ok());
    }
    TestWindows m_windows;
};

TEST_F(Listing, ADialogListsItselfThenItsControlsDepthFirst)
{
    const Window dialog = m_windows.topLevel(u"Dialog\r\ntitle"_s, u"Dialog Box"_s);
    const Window ok = m_windows.child(dialog, u"Button"_s, u"OK"_s, 1);
    const Window panel = m_windows.child(dialog, u"Panel"_s, u""_s, 2);
    const Window inner = m_windows.child(panel, u"Edit"_s, u"line 1\r\nline 2"_s, 3);
    const Window edit = m_windows.child(dialog, u"Edit"_s, u""_s, -4);
    bool debug = false;
    const QString expected = u"%1\t0\tDialogBox\tDialog\r\ntitle\r\n"_s.arg(dialog)
        + u"%1\t1\tButton\tOK\r\n"_s.arg(ok) + u"%1\t2\tPanel\t\r\n"_s.arg(panel)
        + u"%1\t3\tEdit\tline 1 line 2\r\n"_s.arg(inner) + u"%1\t-4\tEdit\t\r\n"_s.arg(edit);
    EXPECT_EQ(ControlsInfo(handleOf(dialog), debug), expected);
}

TEST_F(Listing, AWindowWithoutControlsIsOneLineAndOldStyleNamesAreRead)
{
    const Window w = m_windows.topLevel(u"x"_s, u"Lonely"_s);
    m_windows.setWmNameOnly(w, "caf\xe9");
    bool debug = false;
    EXPECT_EQ(ControlsInfo(handleOf(w), debug), u"%1\t0\tLonely\tcafé\r\n"_s.arg(w));
}

TEST_F(Listing, TextIsCutAtTheBufferSizeOnAWholeCharacter)
{
    const Window w = m_windows.topLevel(u"t"_s);
    // 63998 ASCII bytes then a 3-byte character that does not fit the 63999 bytes.
    m_windows.child(w, u"Edit"_s, QString(63998, u'a') + u"中中"_s, 1);
    bool debug = false;
    const QString listing = ControlsInfo(handleOf(w), debug);
    const QString line = listing.section(u"\r\n"_s, 1, 1);
    EXPECT_EQ(line.section(u'\t', 3), QString(63998, u'a'));
}

TEST_F(Listing, NoWindowListsTheTopLevelWindowsAfterAnEmptyFirstLine)
{
    const Window a = m_windows.topLevel(u"first"_s);
    const Window b = m_windows.topLevel(u"second"_s);
    bool debug = false;
    const QString listing = ControlsInfo(0, debug);
    ASSERT_TRUE(listing.startsWith(u"0\t0\t\t\r\n"_s));
    EXPECT_TRUE(listing.contains(u"%1\t0\tTestForm\tfirst\r\n"_s.arg(a)));
    EXPECT_TRUE(listing.contains(u"%1\t0\tTestForm\tsecond\r\n"_s.arg(b)));
}

TEST_F(Listing, WithDebugOnlyTheLatestListingStaysInControlsTxt)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const Window first = m_windows.topLevel(u"one"_s);
    const Window second = m_windows.topLevel(u"two"_s);
    bool debug = true;
    (void)ControlsInfo(handleOf(first), debug);
    const QString listing = ControlsInfo(handleOf(second), debug);
    QFile file(dir.filePath(u"controls.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), listing + u"\r\n"_s);
    QDir::setCurrent(before);
}

} // namespace
