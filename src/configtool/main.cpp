#include <cstdio>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include "platform/installfolder.h"

// movarin-config <install folder>
// Writes the configuration that the programs of the install folder read from its Movarin.conf,
// built-in values included, one "Key=value" line each: DownloadUrl, HomePage, PublicKey (base64
// of the key bytes that downloads are checked with), KeyStore (absolute) and MaxDownloadMB.
// The publisher's script reads it here, so that it checks what the programs will check. Built
// into the install folder with the programs, never shipped.
// Exit status: 0 written; 1 standard output failed; 2 bad command line.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: movarin-config <install folder>\n", stderr);
        return 2;
    }
    setInstallFolder(QFileInfo(QFile::decodeName(argv[1])).absoluteFilePath());
    const InstallConfig config = InstallConfig::load();
    const QByteArray lines = "DownloadUrl=" + config.downloadUrl.toUtf8()
        + "\nHomePage=" + config.homePage.toUtf8() + "\nPublicKey=" + config.publicKey.toBase64()
        + "\nKeyStore=" + QFile::encodeName(config.keyStorePath)
        + "\nMaxDownloadMB=" + QByteArray::number(config.maxDownloadBytes / (1024 * 1024)) + '\n';
    std::fwrite(lines.constData(), 1, size_t(lines.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
