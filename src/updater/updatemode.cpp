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
#include "platform/outsidestarter.h"
#include "platform/privatecopy.h"
#include "platform/pump.h"
#include "platform/shellstart.h"
#include "platform/unpackerregistry.h"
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
    const QString unpacker = registeredUnpacker(UNPACKER_APP_PATH_KEY);
    return unpacker.isEmpty() ? registeredUnpacker(SPARE_UNPACKER_APP_PATH_KEY) : unpacker;
}

// The installer, copied where only this user can change it and checked there against the
// signature beside it: what runs is what was checked. An error saying why it may not run.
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
// "<archive>.sig" beside it (which the update command saves), or without that file against the
// signature that the download server publishes beside the archive. What is unpacked is what was
// checked. An archive that does not match the server's signature is deleted, as the update
// command deletes it; one that could not be checked (no signature to be had, no room for the
// copy) or does not match the file beside it (either may have changed since) stays. An error
// saying why it may not be unpacked.
Result<std::unique_ptr<PrivateCopy>> ourArchive(const QString &archive, const InstallConfig &config)
{
    const bool besideIt = QFileInfo::exists(archive + u".sig"_s);
    const Result<QByteArray> signature = besideIt
        ? signatureBeside(archive)
        : downloadSignature(config.downloadUrl + QFileInfo(archive).fileName());
    if (!signature)
        return signature.error();
    Result<std::unique_ptr<PrivateCopy>> copy
        = verifiedCopy(archive, *signature, config.publicKey, config.maxDownloadBytes);
    if (!copy && !besideIt && copy.error().kind == ErrorKind::VerifyFailed)
        (void)QFile::remove(archive);
    return copy;
}

// A time of the update, or the value that the variable gives it in tests.
int waitMs(const char *testVariable, int ms)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(testVariable, &ok);
    return ok && value >= 0 ? value : ms;
}

// Shows the archive for unpacking by hand, with the reason why that is needed and its cause.
int unpackByHand(const QString &archive, const QString &message, const QString &cause)
{
    OutsideStarter::instance().showItem(archive);
    (void)Dialogs::instance().message(
        { .text = message, .icon = MessageIcon::Critical, .detail = cause });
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
    QString noUnpackerCause;
    if (unpacker.isEmpty()) {
        (void)showMessage(INSTALL_NOTICE, MessageIcon::Critical);
        // The installer runs only when it is the one we published; the copy it runs from stays
        // until the wait is over, as the installer copies itself from there.
        const Result<std::unique_ptr<PrivateCopy>> installer
            = ourInstaller(folder + u'/' + UNPACKER_INSTALLER_FILE_NAME, config);
        if (installer) {
            const ShellStart started = shellOpen((*installer)->path(), QString(), folder);
            WaitSeconds(INSTALLER_WAIT_SECONDS);
            unpacker = registeredUnpacker();
            noUnpackerCause = started.started() ? INSTALLER_REGISTERED_NOTHING
                                                : installerNotStartedCause(started.failure);
        } else {
            noUnpackerCause = installer.error().message;
        }
    }
    if (unpacker.isEmpty())
        return unpackByHand(request.archive, noUnpackerMessage(request.archive), noUnpackerCause);

    // Nothing is unpacked from an archive that is not the one we published.
    const Result<std::unique_ptr<PrivateCopy>> archive = ourArchive(request.archive, config);
    if (!archive) {
        (void)Dialogs::instance().message({ .text = DAMAGED_ARCHIVE_MESSAGE,
                                            .icon = MessageIcon::Exclamation,
                                            .detail = archive.error().message });
        return 1;
    }
    const QString unpackerFolder = unpacker.left(unpacker.lastIndexOf(u'/'));
    const int limitMs = waitMs("MOVARIN_TEST_UNPACK_MAX_WAIT_MS", UNPACK_MAX_WAIT_MS);
    QElapsedTimer unpacking;
    unpacking.start();
    const ShellRun run = shellRunAndWait(
        UNPACKER_FILE_NAME,
        u"x -y "_s + quotedArgument((*archive)->path()) + u' ' + quotedArgument(folder),
        unpackerFolder,
        limitMs,
        waitMs("MOVARIN_TEST_UNPACK_STOP_GRACE_MS", UNPACK_STOP_GRACE_MS));
    waitMilliseconds(
        int(waitMs("MOVARIN_TEST_UNPACK_MIN_WAIT_MS", UNPACK_MIN_WAIT_MS) - unpacking.elapsed()));
    // A program restarted over half-written files, or a success reported for a failed unpacking,
    // would leave the user with a broken install: the archive goes to the user instead.
    if (!run.succeeded())
        return unpackByHand(request.archive,
                            unpackFailedMessage(request.archive),
                            unpackFailureCause(run, limitMs, unpackerFolder));

    if (request.restart) {
        // As before, a restart that fails is not reported: the files are in place.
        (void)shellOpen(request.restartProgram, QString(), folder);
        (void)showMessage(successMessage(request.restartTitle), MessageIcon::Information);
    }
    return 0;
}
