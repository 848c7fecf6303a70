#include "windowautomation/clswindow.h"

#include "windowautomation/controllisting.h"
#include "windowautomation/scriptregexp.h"
#include "windowautomation/textfile.h"
#include "windowautomation/xconnection.h"
#include "windowautomation/xwindowfacts.h"

#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

namespace {

const QString ESCAPE_PATTERN = uR"(([\\+-\.()\[\]{}?*]))"_s;
const QString ESCAPE_REPLACEMENT = uR"(\$1)"_s;
const QString CLASS_BEFORE = uR"(^(\d+)\s+\d+\s)"_s;
const QString CLASS_AFTER = uR"(\s.*?$)"_s;
const QString TEXT_BEFORE = uR"(^(\d+)\s+\d+\s.*?\s)"_s;
const QString TEXT_AFTER = u"$"_s;
const QString CLASS_LINE = uR"(^(\d+)\s+\d+\s+([^\s]*?)\s[^\r\n]*?$)"_s;
const QString TEXT_LINE = uR"(^(\d+)\s+\d+\s+[^\s]*?\s([^\r\n]*?)$)"_s;

Window xWindow(qint32 handle)
{
    return static_cast<Window>(static_cast<quint32>(handle));
}

QString controlText(qint32 handle)
{
    Display *display = xDisplay();
    return display ? readControlFacts(handle).text.section(QChar(0), 0, 0) : QString();
}

bool setControlText(qint32 handle, const QString &text)
{
    Display *display = xDisplay();
    // The control's answer does not count: a found control gives true.
    if (display)
        (void)setWindowText(display, xWindow(handle), text);
    return true;
}

// BM_CLICK: a press and a release of the left button in the control, queued and not waited for.
int postClick(qint32 handle)
{
    Display *display = xDisplay();
    if (!display)
        return 0;
    XEvent event {};
    event.xbutton.window = xWindow(handle);
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.same_screen = True;
    event.xbutton.button = Button1;
    event.xbutton.x = 1;
    event.xbutton.y = 1;
    XErrorTrap trap(display);
    event.type = ButtonPress;
    const Status pressed = XSendEvent(display, xWindow(handle), False, ButtonPressMask, &event);
    event.type = ButtonRelease;
    event.xbutton.state = Button1Mask;
    const Status released = XSendEvent(display, xWindow(handle), False, ButtonReleaseMask, &event);
    return pressed && released && trap.ok() ? 1 : 0;
}

} // namespace

Result<qint32> clsWindow::findElement(const QString &memberName,
                                      const QString &argumentName,
                                      const QString &value,
                                      int intIndex,
                                      bool UseRegExp,
                                      Field field)
{
    if (DebugMe && !memberName.isEmpty()) {
        writeTraceRecord(u" 函数"_s + memberName + u"被调用\r\n参数为 "_s + argumentName + u"："_s
                         + value + u"\t intIndex："_s + QString::number(intIndex));
        writeTraceRecord(u" 函数"_s + memberName + u"中调用函数getMatchHwndFromWindow"_s);
    }
    if (UseRegExp)
        return getMatchHwndFromWindow(value, intIndex, true, field == Field::Class);
    const Result<QString> escaped = RegExpReplace(value, ESCAPE_PATTERN, ESCAPE_REPLACEMENT);
    if (!escaped)
        return escaped.error();
    const QString pattern = field == Field::Class ? CLASS_BEFORE + *escaped + CLASS_AFTER
                                                  : TEXT_BEFORE + *escaped + TEXT_AFTER;
    return getMatchHwndFromWindow(pattern, intIndex, false, true);
}

Result<qint32> clsWindow::getMatchHwndFromWindow(const QString &Pattern,
                                                 int intIndex,
                                                 bool UseRegExp,
                                                 bool ByClassName)
{
    if (DebugMe) {
        writeTraceRecord(u" 函数getMatchHwndFromWindow被调用\r\n参数为 Pattern："_s + Pattern
                         + u"\t intIndex："_s + QString::number(intIndex));
        writeTraceRecord(u" 函数getMatchHwndFromWindow中调用函数ControlsInfo，参数为 MainHwnd："_s
                         + QString::number(MainHwnd));
    }
    const QString listing = ControlsInfo(MainHwnd, DebugMe);
    const Result<QList<QRegularExpressionMatch>> matches
        = RegExpMatches(listing, UseRegExp ? (ByClassName ? CLASS_LINE : TEXT_LINE) : Pattern);
    if (!matches)
        return matches.error();
    qint32 result = 0;
    if (!UseRegExp) {
        // There is no match number 0 or below: nothing is found.
        if (intIndex >= 1 && matches->size() >= intIndex)
            result = matches->at(intIndex - 1).captured(1).toInt();
    } else {
        int passed = 0;
        for (const QRegularExpressionMatch &m : *matches) {
            const Result<bool> test = RegExpTest(m.captured(2), Pattern);
            if (!test)
                return test.error();
            if (*test) {
                result = m.captured(1).toInt();
                if (++passed == intIndex)
                    break;
            }
        }
    }
    if (DebugMe) {
        writeTraceRecord(u" 函数getMatchHwndFromWindow执行完毕\r\n匹配数量为："_s
                         + QString::number(matches->size()));
    }
    return result;
}

Result<bool> clsWindow::SetElementTextByClassName(const QString &strClassName,
                                                  const QString &strNewText,
                                                  int intIndex,
                                                  bool UseRegExp)
{
    const Result<qint32> found
        = findElement({}, {}, strClassName, intIndex, UseRegExp, Field::Class);
    if (!found)
        return found.error();
    return *found > 0 && setControlText(*found, strNewText);
}

Result<QString>
clsWindow::GetElementTextByClassName(const QString &strClassName, int intIndex, bool UseRegExp)
{
    const Result<qint32> found = findElement(u"GetElementTextByClassName"_s,
                                             u"strClassName"_s,
                                             strClassName,
                                             intIndex,
                                             UseRegExp,
                                             Field::Class);
    if (!found)
        return found.error();
    return *found > 0 ? controlText(*found) : QString();
}

Result<QString>
clsWindow::GetElementTextByText(const QString &strText, int intIndex, bool UseRegExp)
{
    const Result<qint32> found = findElement(
        u"GetElementTextByText"_s, u"strText"_s, strText, intIndex, UseRegExp, Field::Text);
    if (!found)
        return found.error();
    return *found > 0 ? controlText(*found) : QString();
}

Result<qint32>
clsWindow::GetElementHwndByClassName(const QString &strClassName, int intIndex, bool UseRegExp)
{
    const Result<qint32> found = findElement(u"GetElementHwndByClassName"_s,
                                             u"strClassName"_s,
                                             strClassName,
                                             intIndex,
                                             UseRegExp,
                                             Field::Class);
    if (!found)
        return found.error();
    return *found > 0 ? *found : 0;
}

Result<qint32> clsWindow::GetElementHwndByText(const QString &strText, int intIndex, bool UseRegExp)
{
    const Result<qint32> found = findElement(
        u"GetElementHwndByText"_s, u"strText"_s, strText, intIndex, UseRegExp, Field::Text);
    if (!found)
        return found.error();
    return *found > 0 ? *found : 0;
}

Result<bool> clsWindow::SetElementTextByText(const QString &strText,
                                             const QString &strNewText,
                                             int intIndex,
                                             bool UseRegExp)
{
    const Result<qint32> found = findElement({}, {}, strText, intIndex, UseRegExp, Field::Text);
    if (!found)
        return found.error();
    return *found > 0 && setControlText(*found, strNewText);
}

Result<int>
clsWindow::ClickElementByClassName(const QString &strClassName, int intIndex, bool UseRegExp)
{
    const Result<qint32> found
        = findElement({}, {}, strClassName, intIndex, UseRegExp, Field::Class);
    if (!found)
        return found.error();
    return *found > 0 ? postClick(*found) : 0;
}

Result<int> clsWindow::ClickElementByText(const QString &strText, int intIndex, bool UseRegExp)
{
    const Result<qint32> found = findElement({}, {}, strText, intIndex, UseRegExp, Field::Text);
    if (!found)
        return found.error();
    return *found > 0 ? postClick(*found) : 0;
}

int clsWindow::EnumChildProc(qint32 hWnd, qint32)
{
    strControlInfo += innerListingLine(readControlFacts(hWnd));
    return -1;
}
