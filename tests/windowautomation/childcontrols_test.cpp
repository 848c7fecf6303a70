#include "windowautomation/clswindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "windowautomation/scriptregexp.h"
#include "privatexserver.h"
#include "testwindows.h"

using namespace Qt::StringLiterals;

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

TEST(ScriptRegExp, LinesEndAtCrLfAndCaseIsIgnored)
{
    const QString listing = u"1\t0\tForm\tTitle\r\n2\t5\tButton\tOK\r\n"_s;
    const auto matches = RegExpMatches(listing, uR"(^(\d+)\s+\d+\s.*?\sok$)"_s);
    ASSERT_TRUE(matches.ok());
    ASSERT_EQ(matches->size(), 1);
    EXPECT_EQ(matches->at(0).captured(1), u"2"_s);
    EXPECT_EQ(*RegExpReplace(u"a.b(c)"_s, uR"(([\\+-\.()\[\]{}?*]))"_s, uR"(\$1)"_s),
              uR"(a\.b\(c\))"_s);
    EXPECT_FALSE(RegExpTest(u"x"_s, u"(unclosed"_s).ok());
}

// A form with the controls of the lookups' cases, in this order.
class ChildControls : public ::testing::Test
{
public:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(m_windows.ok());
        m_form = m_windows.topLevel(u"Form"_s, u"TestForm"_s);
        m_button1 = m_windows.child(m_form, u"Button"_s, u"OK"_s, 1);
        m_buttonEx = m_windows.child(m_form, u"ButtonEx"_s, u"Next step"_s, 2);
        m_button2 = m_windows.child(m_form, u"Button"_s, u"Cancel"_s, 3);
        m_edit = m_windows.child(m_form, u"Edit"_s, u"abc"_s, 4);
        m_rich = m_windows.child(m_form, u"RichEdit20A"_s, u"first\r\nsecond"_s, 5);
        m_button3 = m_windows.child(m_form, u"Button"_s, u"Stop and go"_s, 6);
        m_dotted = m_windows.child(m_form, u"My.Class(1)"_s, u"a.b [x]"_s, 7);
        m_label = m_windows.child(m_form, u"Static"_s, u"OK then"_s, 8);
        m_window.MainHwnd = handleOf(m_form);
    }

    TestWindows m_windows;
    clsWindow m_window;
    Window m_form = 0;
    Window m_button1 = 0;
    Window m_buttonEx = 0;
    Window m_button2 = 0;
    Window m_edit = 0;
    Window m_rich = 0;
    Window m_button3 = 0;
    Window m_dotted = 0;
    Window m_label = 0;
};

TEST_F(ChildControls, LookupsFindTheControlsTheirPatternsDescribe)
{
    struct Case
    {
        const char *name;
        bool byClass;
        QString value;
        int index;
        bool regExp;
        Window ChildControls::*expected; // nullptr: nothing found
    } cases[] = {
        { "class ignores case", true, u"button"_s, 1, false, &ChildControls::m_button1 },
        { "second of a class", true, u"BUTTON"_s, 2, false, &ChildControls::m_button2 },
        { "index past the last", true, u"button"_s, 5, false, nullptr },
        { "index 0", true, u"button"_s, 0, false, nullptr },
        { "class must fill its field", true, u"ButtonE"_s, 1, false, nullptr },
        { "dots and parentheses are plain",
          true,
          u"My.Class(1)"_s,
          1,
          false,
          &ChildControls::m_dotted },
        { "a dot does not stand for any character", true, u"MyxClass(1)"_s, 1, false, nullptr },
        { "a bar keeps its meaning", true, u"Edit|Static"_s, 1, false, &ChildControls::m_edit },
        { "the window's own class", true, u"testform"_s, 1, false, &ChildControls::m_form },
        { "whole text", false, u"ok"_s, 1, false, &ChildControls::m_button1 },
        { "ending after a blank", false, u"go"_s, 1, false, &ChildControls::m_button3 },
        { "beginning only", false, u"Stop"_s, 1, false, nullptr },
        { "brackets are plain", false, u"[x]"_s, 1, false, &ChildControls::m_dotted },
        { "a two-line text is one line",
          false,
          u"first second"_s,
          1,
          false,
          &ChildControls::m_rich },
        { "anchored Edit", true, u"^edit$"_s, 1, true, &ChildControls::m_edit },
        { "bare Edit also in RichEdit20A", true, u"Edit"_s, 2, true, &ChildControls::m_rich },
        { "third of two gives the second", true, u"Edit"_s, 3, true, &ChildControls::m_rich },
        { "third of two in literal mode", true, u"Edit"_s, 3, false, nullptr },
        { "text expression", false, u"^Ca"_s, 1, true, &ChildControls::m_button2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<qint32> found = c.byClass
            ? m_window.GetElementHwndByClassName(c.value, c.index, c.regExp)
            : m_window.GetElementHwndByText(c.value, c.index, c.regExp);
        ASSERT_TRUE(found.ok()) << qPrintable(found.error().message);
        EXPECT_EQ(*found, c.expected ? handleOf(this->*c.expected) : 0);
    }
}

TEST_F(ChildControls, TextsAreReadAndSetThroughTheFoundControl)
{
    const Result<QString> text = m_window.GetElementTextByClassName(u"edit"_s);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, u"abc"_s);
    EXPECT_EQ(*m_window.GetElementTextByText(u"second"_s), u"first\r\nsecond"_s);

    EXPECT_TRUE(*m_window.SetElementTextByClassName(u"Edit"_s, u"新的 text"_s));
    EXPECT_EQ(m_windows.netWmName(m_edit), u"新的 text"_s);
    EXPECT_EQ(m_windows.wmName(m_edit), u"新的 text"_s);
    EXPECT_TRUE(*m_window.SetElementTextByText(u"Cancel"_s, u"Abort"_s));
    EXPECT_EQ(m_windows.netWmName(m_button2), u"Abort"_s);

    EXPECT_FALSE(*m_window.SetElementTextByClassName(u"NoSuchClass"_s, u"x"_s));
    EXPECT_EQ(*m_window.GetElementTextByClassName(u"NoSuchClass"_s), QString());
}

TEST_F(ChildControls, AClickIsAPressAndReleaseSentToTheControlWhateverItsClass)
{
    const Result<int> clicked = m_window.ClickElementByText(u"OK then"_s);
    ASSERT_TRUE(clicked.ok());
    EXPECT_NE(*clicked, 0);
    const auto sawBoth = [&] {
        bool press = false;
        bool release = false;
        for (const XEvent &e : m_windows.events()) {
            press = press || (e.type == ButtonPress && e.xbutton.window == m_label);
            release = release || (e.type == ButtonRelease && e.xbutton.window == m_label);
        }
        return press && release;
    };
    EXPECT_TRUE(m_windows.waitFor(sawBoth));
    EXPECT_EQ(*m_window.ClickElementByClassName(u"NoSuchClass"_s), 0);
}

TEST_F(ChildControls, AnInvalidExpressionIsAnErrorAndChangesNothing)
{
    const Result<bool> set = m_window.SetElementTextByClassName(u"(Edit"_s, u"x"_s, 1, true);
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(m_windows.netWmName(m_edit), u"abc"_s);
}

TEST_F(ChildControls, EnumChildProcAppendsInnerLines)
{
    EXPECT_EQ(m_window.EnumChildProc(handleOf(m_rich), 0), -1);
    EXPECT_EQ(m_window.EnumChildProc(handleOf(m_edit), 0), -1);
    EXPECT_EQ(
        m_window.strControlInfo,
        u"%1\t5\tRichEdit20A\tfirst second\r\n%2\t4\tEdit\tabc\r\n"_s.arg(m_rich).arg(m_edit));
}

TEST_F(ChildControls, WithDebugOneLookupWritesFiveRecordsAndTheListing)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    m_window.DebugMe = true;
    ASSERT_TRUE(m_window.GetElementHwndByClassName(u"Button"_s, 2).ok());
    QDir::setCurrent(before);

    QFile debug(dir.filePath(u"DEBUG.txt"_s));
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(debug.readAll());
    const QStringList records = {
        u" 函数GetElementHwndByClassName被调用\r\n参数为 strClassName：Button\t intIndex：2\r\n"_s,
        u" 函数GetElementHwndByClassName中调用函数getMatchHwndFromWindow\r\n"_s,
        uR"( 函数getMatchHwndFromWindow被调用)"_s + u"\r\n参数为 Pattern："_s
            + uR"(^(\d+)\s+\d+\sButton\s.*?$)"_s + u"\t intIndex：2\r\n"_s,
        u" 函数getMatchHwndFromWindow中调用函数ControlsInfo，参数为 MainHwnd：%1\r\n"_s.arg(m_form),
        u" 函数getMatchHwndFromWindow执行完毕\r\n匹配数量为：3\r\n"_s,
    };
    qsizetype at = 0;
    for (const QString &record : records) {
        SCOPED_TRACE(qPrintable(record));
        const qsizetype found = text.indexOf(record, at);
        ASSERT_GE(found, 0);
        at = found + record.size();
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(text.count(u"\r\n20"_s) + 1, 5) << "five records, each starting with the year";
    EXPECT_TRUE(QFile::exists(dir.filePath(u"controls.txt"_s)));
}

} // namespace
