#pragma once

#include <QString>

// The control listing: one line per window, "handle TAB id TAB class TAB text CR LF", the window
// asked for first (id "0"), then every window inside it depth-first. Lookups run regular
// expressions over it, so its exact form matters.

struct ControlFacts
{
    qint32 handle = 0;
    qint32 id = 0;
    QString className;
    QString text;
};

// The first line: NULs dropped from class and text, spaces from the class; line breaks kept.
QString firstListingLine(const ControlFacts &window);
// A line of an inner window: class and text cut at their first NUL, each CR LF of the text one
// blank.
QString innerListingLine(const ControlFacts &control);

// At most 254 characters of class and 63999 bytes (UTF-8, whole characters) of text, as the
// window's class and text buffers hold them; id 0 and empty texts for a window that is gone.
ControlFacts readControlFacts(qint32 handle);

// The listing of hWnd; hWnd 0 lists every top-level window after the line "0 TAB 0 TAB TAB".
// With debug the listing and one more CR LF replace "controls.txt" in the current folder.
QString ControlsInfo(qint32 hWnd, bool &debug);
