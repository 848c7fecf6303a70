/*
 * Keeps per-user strings in INI files, one for each application name. A store holds only the path;
 * a read or write opens the file anew, so no QSettings object outlives a call. The two source
 * folder functions put numbered keys on top of the main program's store.
 */
#include "settingsstore.h"

#include <QDir>
#include <QSettings>

#include "platform/installfolder.h"

using namespace Qt::StringLiterals;

namespace {

const QString SECTION = QStringLiteral("Default");
const QString MAIN_APPLICATION = QStringLiteral("Movarin");

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    return xdg.isEmpty() ? QDir::homePath() + u"/.config"_s : xdg;
}

QString sourceFolderKey(int which)
{
    return u"MvrPath"_s + QString::number(which);
}

} // namespace

SettingsStore::SettingsStore(const QString &application)
    : m_path(configHome() + u'/' + application + u".ini"_s)
{ }

QString SettingsStore::value(const QString &key, const QString &defaultValue) const
{
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(SECTION);
    return s.value(key, defaultValue).toString();
}

void SettingsStore::setValue(const QString &key, const QString &value)
{
    QDir().mkpath(configHome());
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(SECTION);
    s.setValue(key, value);
    s.endGroup();
    // Writes the change out now instead of leaving it to the destructor.
    s.sync();
}

QString storedSourceFolder(int which)
{
    return SettingsStore(MAIN_APPLICATION).value(sourceFolderKey(which), installFolder());
}

void storeSourceFolder(int which, const QString &folder)
{
    SettingsStore(MAIN_APPLICATION).setValue(sourceFolderKey(which), folder);
}
