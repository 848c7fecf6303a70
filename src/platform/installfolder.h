#pragma once

#include <QByteArray>
#include <QString>

// The folder of the running program, ending with "/". Tests that run pipeline code inside
// their own executable point it at the install folder the build lays out.
QString installFolder();
void setInstallFolder(const QString &folder);

// "Movarin.conf" of the install folder; every key has a built-in default, which holds as well
// when the file is no regular file of at most 1 MiB (a FIFO, a device).
struct InstallConfig
{
    QString downloadUrl; // ends with "/"
    QString homePage;
    QByteArray publicKey; // 32 raw bytes of the Ed25519 key that signs downloads
    QString keyStorePath; // absolute
    // The largest program or archive a download may bring ("MaxDownloadMB", in MiB): 1 to
    // 4096 MiB; a larger value is 4096, zero, a negative value or none is 512.
    qint64 maxDownloadBytes = 0;

    static InstallConfig load();
};
