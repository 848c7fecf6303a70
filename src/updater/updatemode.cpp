#include "updatemode.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <optional>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/keystore.h"
#include "platform/outsidestarter.h"
#include "platform/privatecopy.h"
#include "platform/pump.h"
#include "platform/shellstart.h"
#include "platform/sourcefile.h"
#include "platform/unpackerregistry.h"
#include "download/signature.h"
#include "download/verifieddownload.h"
#include "updater/updatercommandline.h"
#include "updater/updatermessages.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double RESTART_PAUSE_SECONDS = 2;
constexpr double INSTALLER_WAIT_SECONDS = 8;

QString withoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// An install folder that must not be written to: with "programfiles" set, one whose path holds
// that value (case-sensitive, as installers on Windows set it); without it, a folder the user
// cannot write to.
bool installFolderReadOnly(const QString &folder, const QString &programFiles)
{
    if (programFiles.isEmpty())
        return !QFileInfo(folder).isWritable();
    QString programData = qEnvironmentVariable("programdata");
    if (programData.isEmpty())
        programData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return !programData.isEmpty() && folder.contains(programFiles);
}

QString findUnpacker()
{
    const QString unpacker = readKeyValue(UNPACKER_APP_PATH_KEY);
    return unpacker.isEmpty() ? readKeyValue(SPARE_UNPACKER_APP_PATH_KEY) : unpacker;
}

// The detached signature "<file>.sig" beside file; an error when it is missing or is no regular
// file of a signature's size.
Result<QByteArray> signatureBeside(const QString &file)
{
    return readSourceFile(file + u".sig"_s, SIGNATURE_BYTES);
}

// The installer, copied where only this user can change it and checked there against the
// signature beside it: what runs is what was checked.
Result<std::unique_ptr<PrivateCopy>> ourInstaller(const QString &installer,
                                                  const InstallConfig &config)
{
    const Result<QByteArray> signature = signatureBeside(installer);
    if (!signature)
        return signature.error();
    return verifiedCopy(installer,
                        *signature,
                        config.publicKey,
                        config.maxDownloadBytes,
                        PrivateCopy::Mode::Executable);
}

// The archive, copied where only this user can change it and checked there: against
// "<archive>.sig" beside it, or without that file against the signature that the download server
// publishes beside the archive, as the update command checked it (an archive that fails that
// check is deleted). What is unpacked is what was checked.
Result<std::unique_ptr<PrivateCopy>> ourArchive(const QString &archive, const InstallConfig &config)
{
    const bool besideIt = QFileInfo(archive + u".sig"_s).exists();
    const Result<QByteArray> signature = besideIt
        ? signatureBeside(archive)
        : downloadSignature(config.downloadUrl + QFileInfo(archive).fileName());
    if (!signature)
        return signature.error();
    Result<std::unique_ptr<PrivateCopy>> copy
        = verifiedCopy(archive, *signature, config.publicKey, config.maxDownloadBytes);
    if (!copy && !besideIt)
        (void)QFile::remove(archive);
    return copy;
}

int minimumUnpackWaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MOVARIN_TEST_UNPACK_MIN_WAIT_MS", &ok);
    return ok && ms >= 0 ? ms : UNPACK_MIN_WAIT_MS;
}

// Shows the archive for unpacking by hand, with the reason why that is needed.
int unpackByHand(const QString &archive, const QString &message)
{
    OutsideStarter::instance().showItem(archive);
    (void)showMessage(message, MessageIcon::Critical);
    return 1;
}

} // namespace

int UpdateMode(const QString &line)
{
    const UpdateRequest request = readUpdateRequest(line);
    if (request.archive.isEmpty()) {
        Dialogs::instance().beep();
        return 0;
    }
    if (request.restart)
        WaitSeconds(RESTART_PAUSE_SECONDS);

    const QString folder = withoutTrailingSlash(installFolder());
    const QString programFiles = qEnvironmentVariable("programfiles");
    if (installFolderReadOnly(folder, programFiles)) {
        OutsideStarter::instance().showItem(request.archive);
        (void)showMessage(readOnlyInstallMessage(programFiles.isEmpty() ? folder : programFiles,
                                                 request.archive,
                                                 folder),
                          MessageIcon::Critical);
        return 1;
    }

    const InstallConfig config = InstallConfig::load();
    QString unpacker = findUnpacker();
    if (unpacker.isEmpty()) {
        (void)showMessage(INSTALL_NOTICE, MessageIcon::Critical);
        // The installer runs only when it is the one we published; the copy it runs from stays
        // until the wait is over, as the installer copies itself from there.
        if (const Result<std::unique_ptr<PrivateCopy>> installer
            = ourInstaller(folder + u'/' + UNPACKER_INSTALLER_FILE_NAME, config)) {
            (void)shellOpen((*installer)->path(), QString(), folder);
            WaitSeconds(INSTALLER_WAIT_SECONDS);
            unpacker = readKeyValue(UNPACKER_APP_PATH_KEY);
        }
    }
    if (unpacker.isEmpty())
        return unpackByHand(request.archive, noUnpackerMessage(request.archive));

    // Nothing is unpacked from an archive that is not the one we published.
    const Result<std::unique_ptr<PrivateCopy>> archive = ourArchive(request.archive, config);
    if (!archive) {
        (void)showMessage(DAMAGED_ARCHIVE_MESSAGE, MessageIcon::Critical);
        return 1;
    }
    const QString unpackerFolder = unpacker.left(unpacker.lastIndexOf(u'/'));
    QElapsedTimer unpacking;
    unpacking.start();
    const ShellRun run = shellRunAndWait(UNPACKER_FILE_NAME,
                                         u"x -y "_s + quotedArgument((*archive)->path()) + u' '
                                             + quotedArgument(folder),
                                         unpackerFolder,
                                         UNPACK_MAX_WAIT_MS);
    waitMilliseconds(int(minimumUnpackWaitMs() - unpacking.elapsed()));
    // A program restarted over half-written files, or a success reported for a failed unpacking,
    // would leave the user with a broken install: the archive goes to the user instead.
    if (!run.succeeded())
        return unpackByHand(request.archive, unpackFailedMessage(request.archive));

    if (request.restart) {
        // As before, a restart that fails is not reported: the files are in place.
        (void)shellOpen(request.restartProgram, QString(), folder);
        (void)showMessage(successMessage(request.restartTitle), MessageIcon::Information);
    }
    return 0;
}
