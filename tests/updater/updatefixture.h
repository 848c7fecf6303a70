#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/keystore.h"
#include "platform/outsidestarter.h"
#include "platform/unpackerregistry.h"
#include "support/recordingoutsidestarter.h"
#include "support/runningprograms.h"
#include "support/scripteddialogs.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

// An install folder of its own with a throwaway signing key in its Movarin.conf, a key store,
// data and settings folders in a temporary folder, the built unpacker installed as "WinRAR.exe"
// in a tools folder, and a restart target that records its start.
class UpdateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char *folder : { "install", "data", "config", "tools" })
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(folder)));
        ASSERT_EQ(runOpenssl({ u"genpkey"_s, u"-algorithm"_s, u"ed25519"_s, u"-out"_s, key() }), 0);
        const ProgramRun pub = runProgram(u"openssl"_s,
                                          { u"pkey"_s,
                                            u"-in"_s,
                                            key(),
                                            u"-pubout"_s,
                                            u"-outform"_s,
                                            u"DER"_s,
                                            u"-out"_s,
                                            path(u"pub.der"_s) });
        ASSERT_EQ(pub.exitCode, 0);
        const QByteArray publicKey = contents(path(u"pub.der"_s)).right(32);
        ASSERT_TRUE(writeFile(install(u"Movarin.conf"_s),
                              "[General]\nPublicKey=" + publicKey.toBase64() + "\nKeyStore="
                                  + path(u"keystore.ini"_s).toUtf8()
                                  // A closed port: no signature to be had from a server.
                                  + "\nDownloadUrl=http://127.0.0.1:9/\n"));
        setInstallFolder(install());
        for (const char *name : { "programfiles", "programdata" }) {
            m_saved.append({ name, qgetenv(name), qEnvironmentVariableIsSet(name) });
            qunsetenv(name);
        }
        setVariable("XDG_DATA_HOME", path(u"data"_s));
        setVariable("XDG_CONFIG_HOME", path(u"config"_s));
        setVariable("MOVARIN_TEST_UNPACK_MIN_WAIT_MS", u"0"_s);
        setVariable("STARTRECORDER_OUTPUT", path(u"restart.json"_s));
        ASSERT_TRUE(QFile::copy(builtUnpacker(), path(u"tools/WinRAR.exe"_s)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(STARTRECORDER_PATH), install(u"Movarin.exe"_s)));
    }
    void TearDown() override
    {
        setInstallFolder(QString());
        for (const Saved &s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    QString path(const QString &name) const { return m_root.filePath(name); }
    QString install(const QString &name = QString()) const
    {
        return name.isEmpty() ? path(u"install"_s) : path(u"install/"_s + name);
    }
    QString key() const { return path(u"key.pem"_s); }
    int runOpenssl(const QStringList &args) const
    {
        return runProgram(u"openssl"_s, args).exitCode;
    }
    // Writes file.sig, the detached signature of file.
    bool sign(const QString &file) const
    {
        return runOpenssl({ u"pkeyutl"_s,
                            u"-sign"_s,
                            u"-rawin"_s,
                            u"-inkey"_s,
                            key(),
                            u"-in"_s,
                            file,
                            u"-out"_s,
                            file + u".sig"_s })
            == 0;
    }
    // A signed archive in the data folder.
    QString signedArchive(const QList<TestEntry> &entries, const QString &name = u"Movarin.rar"_s)
    {
        const QString archive = path(u"data/"_s + name);
        EXPECT_TRUE(writeTestArchive(archive, entries, "zip"));
        EXPECT_TRUE(sign(archive));
        return archive;
    }
    void registerUnpacker(const QString &key = UNPACKER_APP_PATH_KEY)
    {
        ASSERT_TRUE(writeKeyValue(key, path(u"tools/WinRAR.exe"_s)));
    }
    void setVariable(const char *name, const QString &value)
    {
        m_saved.append({ name, qgetenv(name), qEnvironmentVariableIsSet(name) });
        qputenv(name, value.toUtf8());
    }
    // The one box the update showed.
    MessageRequest onlyMessage() const
    {
        EXPECT_EQ(m_dialogs.shown().size(), 1);
        return m_dialogs.shown().isEmpty() ? MessageRequest() : m_dialogs.shown().first().request;
    }
    // How the restarted program was started; empty when it was not.
    QJsonObject restartRecord() const
    {
        return QJsonDocument::fromJson(contents(path(u"restart.json"_s))).object();
    }
    // The same, read once no restarted program runs any more: a restart that comes late is seen.
    QJsonObject restartRecordOnceEnded() const
    {
        EXPECT_TRUE(waitUntilNoneRunsUnder(install(u"Movarin.exe"_s)));
        return restartRecord();
    }

    QTemporaryDir m_root;
    ScopedScriptedDialogs m_dialogs;
    ScopedRecordingOutsideStarter m_starter;

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool set;
    };
    QList<Saved> m_saved;
};
