#include "outsidestarter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

class SystemOutsideStarter : public OutsideStarter
{
public:
    void openPath(const QString &folderOrUrl) override
    {
        const bool isUrl = folderOrUrl.contains(u"://"_s);
        const QString target = isUrl ? folderOrUrl : QUrl::fromLocalFile(folderOrUrl).toString();
        QProcess::startDetached(QStringLiteral("xdg-open"), { target });
    }

    void showItem(const QString &file) override
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                             QStringLiteral("/org/freedesktop/FileManager1"),
                                             QStringLiteral("org.freedesktop.FileManager1"),
                                             QStringLiteral("ShowItems"));
        call << QStringList { QUrl::fromLocalFile(file).toString() } << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            openPath(QFileInfo(file).absolutePath());
    }

    void shutdown() override
    {
        QProcess::startDetached(QStringLiteral("shutdown"), { u"-h"_s, u"+1"_s });
    }
};

SystemOutsideStarter g_system;
OutsideStarter *g_installed = nullptr;

} // namespace

OutsideStarter &OutsideStarter::instance()
{
    return g_installed ? *g_installed : g_system;
}

void OutsideStarter::install(OutsideStarter *s)
{
    g_installed = s;
}
