#pragma once

#include <locale.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// The test process, and the programs it starts, under the Chinese locale while it lives, as for
// a user whose desktop speaks Chinese: LC_ALL names it and LANGUAGE does not override it.
class ScopedChineseLocale
{
public:
    ScopedChineseLocale()
        : m_lcAll(qgetenv("LC_ALL"))
        , m_language(qgetenv("LANGUAGE"))
        , m_hadLcAll(qEnvironmentVariableIsSet("LC_ALL"))
        , m_hadLanguage(qEnvironmentVariableIsSet("LANGUAGE"))
    {
        qputenv("LC_ALL", "zh_CN.UTF-8");
        qunsetenv("LANGUAGE");
    }
    ~ScopedChineseLocale()
    {
        restore("LC_ALL", m_hadLcAll, m_lcAll);
        restore("LANGUAGE", m_hadLanguage, m_language);
    }
    ScopedChineseLocale(const ScopedChineseLocale &) = delete;
    ScopedChineseLocale &operator=(const ScopedChineseLocale &) = delete;

    // Why the system cannot speak Chinese here; empty when it can (scripts/setup.sh makes it so).
    static QString missing()
    {
        const locale_t chinese = ::newlocale(LC_MESSAGES_MASK, "zh_CN.UTF-8", locale_t {});
        if (!chinese)
            return QStringLiteral("the locale zh_CN.UTF-8 is not generated");
        ::freelocale(chinese);
        if (!QFileInfo::exists(QStringLiteral("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo")))
            return QStringLiteral("the C library's Chinese messages (libc-l10n) are missing");
        return {};
    }

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QByteArray m_lcAll;
    QByteArray m_language;
    bool m_hadLcAll;
    bool m_hadLanguage;
};
