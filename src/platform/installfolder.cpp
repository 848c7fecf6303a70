#include "installfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

QString g_override;

const QString DEFAULT_DOWNLOAD_URL = QStringLiteral("http://download.movarin.invalid/");
const QString DEFAULT_HOME_PAGE = QStringLiteral("http://www.movarin.invalid/");
const QByteArray DEFAULT_PUBLIC_KEY = "Nuhj6R4foUvqfXzdlapbLmh88DQ7wUSsUu27CMZeots=";
const QString DEFAULT_KEY_STORE = QStringLiteral("keystore.ini");
// Many times an update archive of today's programs, far below a disk's room.
constexpr qint64 DEFAULT_MAX_DOWNLOAD_MB = 512;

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
    QSettings s(folder + u"Movarin.conf"_s, QSettings::IniFormat);
    InstallConfig c;
    c.downloadUrl = withSlash(s.value(u"DownloadUrl"_s, DEFAULT_DOWNLOAD_URL).toString());
    c.homePage = s.value(u"HomePage"_s, DEFAULT_HOME_PAGE).toString();
    c.publicKey = QByteArray::fromBase64(
        s.value(u"PublicKey"_s, QString::fromLatin1(DEFAULT_PUBLIC_KEY)).toString().toLatin1());
    const QString store = s.value(u"KeyStore"_s, DEFAULT_KEY_STORE).toString();
    c.keyStorePath = QDir::isAbsolutePath(store) ? store : folder + store;
    bool valid = false;
    const qint64 megabytes = s.value(u"MaxDownloadMB"_s).toLongLong(&valid);
    c.maxDownloadBytes
        = (valid && megabytes > 0 ? megabytes : DEFAULT_MAX_DOWNLOAD_MB) * 1024 * 1024;
    return c;
}
