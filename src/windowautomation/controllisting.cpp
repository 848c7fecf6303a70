#include "controllisting.h"

#include "windowautomation/textfile.h"
#include "windowautomation/xconnection.h"
#include "windowautomation/xwindowfacts.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MAX_CLASS_CHARACTERS = 254;
constexpr qsizetype MAX_TEXT_BYTES = 63999;

QString line(qint32 handle, const QString &id, const QString &cls, const QString &text)
{
    return QString::number(handle) + u'\t' + id + u'\t' + cls + u'\t' + text + u"\r\n"_s;
}

QString upToNul(const QString &s)
{
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// The longest start of text that fits maxBytes in UTF-8 without splitting a character.
QString utf8Prefix(const QString &text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return text;
    qsizetype end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

} // namespace

QString firstListingLine(const ControlFacts &window)
{
    QString cls = window.className;
    cls.remove(QChar(0)).remove(u' ');
    QString text = window.text;
    text.remove(QChar(0));
    return line(window.handle, u"0"_s, cls, text);
}

QString innerListingLine(const ControlFacts &control)
{
    const QString text = upToNul(control.text).replace(u"\r\n"_s, u" "_s);
    return line(control.handle, QString::number(control.id), upToNul(control.className), text);
}

ControlFacts readControlFacts(qint32 handle)
{
    ControlFacts facts;
    facts.handle = handle;
    Display *display = xDisplay();
    if (!display)
        return facts;
    const auto window = static_cast<Window>(static_cast<quint32>(handle));
    facts.id = controlId(display, window);
    facts.className = windowClassName(display, window).left(MAX_CLASS_CHARACTERS);
    facts.text = utf8Prefix(windowText(display, window), MAX_TEXT_BYTES);
    return facts;
}

QString ControlsInfo(qint32 hWnd, bool &debug)
{
    QString listing = firstListingLine(readControlFacts(hWnd));
    if (Display *display = xDisplay()) {
        const auto window = static_cast<Window>(static_cast<quint32>(hWnd));
        const QList<Window> inner
            = hWnd == 0 ? topLevelWindows(display) : descendantWindows(display, window);
        for (const Window w : inner)
            listing += innerListingLine(readControlFacts(static_cast<qint32>(w)));
    }
    if (debug) {
        // The dump is for inspection only; a failed write leaves the listing as it is.
        (void)writeTextFile(u"controls.txt"_s, listing, true);
    }
    return listing;
}
