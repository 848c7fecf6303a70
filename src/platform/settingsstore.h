#pragma once

#include <QString>

// The per-user settings store: $XDG_CONFIG_HOME/<application>.ini (default ~/.config),
// section [Default]. Reading a missing key gives the default.
class SettingsStore
{
public:
    explicit SettingsStore(const QString &application);

    QString value(const QString &key, const QString &defaultValue = {}) const;
    void setValue(const QString &key, const QString &value);

    QString filePath() const { return m_path; }

private:
    QString m_path;
};

// The main program's stored source folders, "MvrPath1" to "MvrPath3" (which = 1, 2, 3);
// each defaults to the install folder.
QString storedSourceFolder(int which);
void storeSourceFolder(int which, const QString &folder);
