#include "closewatchmode.h"

#include <cstdio>

#include <QStringList>

#include "platform/pump.h"
#include "platform/settingsstore.h"
#include "windowautomation/clswindow.h"

using namespace Qt::StringLiterals;

namespace {

const QString STOP_KEY = QStringLiteral("CloseExe");
constexpr double SECOND_LOOK_SECONDS = 3;

bool findWatched(clsWindow &window, const QString &title)
{
    return window.GetWindowHwndByTitle(title, 1) > 0
        || window.GetWindowHwndByTitleEx(title, 1, {}, -1) > 0;
}

} // namespace

int CloseWatchMode(const QString &line)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 3) {
        std::fprintf(stderr, "close mode: the line needs three TAB-separated fields\n");
        return 2;
    }
    const QString title = fields.at(2);
    // An empty title is in every window's title: the watch would end unrelated programs.
    if (title.isEmpty()) {
        std::fprintf(stderr, "close mode: no window title given\n");
        return 2;
    }
    SettingsStore store(fields.at(1));
    store.setValue(STOP_KEY, QString());
    clsWindow window;
    do {
        if (findWatched(window, title)) {
            WaitSeconds(SECOND_LOOK_SECONDS);
            if (findWatched(window, title)) {
                (void)window.CloseApp();
                (void)window.CloseWindow();
            }
        }
        pumpEvents();
    } while (store.value(STOP_KEY).isEmpty());
    return 0;
}
