#pragma once

#include <QString>
#include <QStringList>

// Starts of programs outside the system: the file manager, the browser and the shutdown.
// Tests install the recorder so that nothing opens a window of another program or powers off.
class OutsideStarter
{
public:
    virtual ~OutsideStarter() = default;

    // "explorer.exe <folder or address>": the desktop's default handler.
    virtual void openPath(const QString &folderOrUrl) = 0;
    // "explorer.exe /select,<file>": the file manager showing the item.
    virtual void showItem(const QString &file) = 0;
    // "cmd.exe /c shutdown -s -t 60": power off in one minute.
    virtual void shutdown() = 0;

    static OutsideStarter &instance();
    // Installs s (not owned); nullptr restores the system implementation.
    static void install(OutsideStarter *s);
};
