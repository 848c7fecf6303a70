#include "installfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <algorithm>
#include <optional>

#include "platform/inilines.h"

using namespace Qt::StringLiterals;

namespace {

QString g_override;

const QString DEFAULT_DOWNLOAD_URL = QStringLiteral("http://download.movarin.invalid/");
const QString DEFAULT_HOME_PAGE = QStringLiteral("http://www.movarin.invalid/");
const QByteArray DEFAULT_PUBLIC_KEY = "Nuhj6R4foUvqfXzdlapbLmh88DQ7wUSsUu27CMZeots=";
const QString DEFAULT_KEY_STORE = QStringLiteral("keystore.ini");
// Many times an update archive of today's programs, far below a disk's room.
constexpr qint64 DEFAULT_MAX_DOWNLOAD_MB = 512;
// Eight times that: an update archive of these programs holds tens of MB, and a larger limit only
// lets a server fill the data folder and the temporary folder, which holds the updater's private
// copy (often in memory). Far below where the count in bytes would overflow.
constexpr qint64 MAX_MAX_DOWNLOAD_MB = 4096;

// A value between double quotes, as an INI writer quotes one that holds "=" or ";", without them
// and with its \" and \\ read as " and \.
QString unquoted(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    QString out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 2 < value.size())
            ++i;
        out += value.at(i);
    }
    return out;
}

// A key of the [General] section, where the lines before the first section belong as well.
std::optional<QString> generalValue(const QStringList &lines, const QString &key)
{
    qsizetype line = findIniValueLine(lines, findIniSection(lines, u"General"_s), key);
    if (line < 0)
        line = findIniValueLine(lines, iniHead(lines), key);
    if (line < 0)
        return std::nullopt;
    return unquoted(iniLineValue(lines.at(line)));
}

// "MaxDownloadMB": a whole number of MiB up to the largest; a larger one, however many digits it
// has, is the largest. Zero, a negative number or no number is no limit a user could mean: the
// default.
qint64 maxDownloadMegabytes(const QString &configured)
{
    bool isNumber = false;
    const qint64 megabytes = configured.toLongLong(&isNumber);
    if (isNumber)
        return megabytes > 0 ? std::min(megabytes, MAX_MAX_DOWNLOAD_MB) : DEFAULT_MAX_DOWNLOAD_MB;
    const bool tooLongForANumber
        = !configured.isEmpty() && std::all_of(configured.begin(), configured.end(), [](QChar c) {
              return c >= u'0' && c <= u'9';
          });
    return tooLongForANumber ? MAX_MAX_DOWNLOAD_MB : DEFAULT_MAX_DOWNLOAD_MB;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString installFolder()
{
    if (!g_override.isEmpty())
        return g_override;
    return withSlash(QCoreApplication::applicationDirPath());
}

void setInstallFolder(const QString &folder)
{
    g_override = folder.isEmpty() ? QString() : withSlash(folder);
}

InstallConfig InstallConfig::load()
{
    const QString folder = installFolder();
    // Something else than a regular file under its name (a FIFO, a device) is not read at all:
    // such a configuration counts as missing.
    const QStringList lines = readIniLines(folder + u"Movarin.conf"_s).value_or(QStringList {});
    const auto value = [&](const QString &key, const QString &fallback) {
        const std::optional<QString> configured = generalValue(lines, key);
        return configured ? *configured : fallback;
    };
    InstallConfig c;
    c.downloadUrl = withSlash(value(u"DownloadUrl"_s, DEFAULT_DOWNLOAD_URL));
    c.homePage = value(u"HomePage"_s, DEFAULT_HOME_PAGE);
    c.publicKey = QByteArray::fromBase64(
        value(u"PublicKey"_s, QString::fromLatin1(DEFAULT_PUBLIC_KEY)).toLatin1());
    const QString store = value(u"KeyStore"_s, DEFAULT_KEY_STORE);
    c.keyStorePath = QDir::isAbsolutePath(store) ? store : folder + store;
    c.maxDownloadBytes = maxDownloadMegabytes(value(u"MaxDownloadMB"_s, QString())) * 1024 * 1024;
    return c;
}
