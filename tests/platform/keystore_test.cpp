/*
 * Checks a store of registry-style values kept in a text file, and the Movarin.conf that says
 * where that store lies. The fixture makes a temporary folder the install folder, from which
 * InstallConfig::load() takes the configuration and the store's path; the install folder outlasts
 * a test, so it is reset afterwards. Besides ordinary reads and writes, the tests put a FIFO, an
 * endless link and an oversized file in the place of either file, and expect a prompt return with
 * that file left alone.
 */
#include "platform/keystore.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/installfolder.h"
#include "support/hostilefiles.h"

using namespace Qt::StringLiterals;

namespace {

// What follows the last backslash names the value. Ending in a backslash, the path means the key's
// default value, so WINRAR + "Path" is the value Path of the same key.
const QString WINRAR = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WinRAR.exe\\");
const QString HAOZIP = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\HaoZipC.exe\\");

// An install folder of its own, so the store lies in a temporary folder.
class KeyStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setInstallFolder(m_dir.path());
    }
    void TearDown() override { setInstallFolder(QString()); }

    // Gives empty bytes for a missing store as well as for an empty one.
    QByteArray storeText() const
    {
        QFile f(InstallConfig::load().keyStorePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(KeyStore, MissingStoreKeyOrValueReadsEmpty)
{
    EXPECT_EQ(readKeyValue(WINRAR), QString());
    // From here the store exists with one key, so the next two reads miss first the key and then
    // the value.
    ASSERT_TRUE(writeKeyValue(WINRAR, u"/opt/unpacker/unrar"_s));
    EXPECT_EQ(readKeyValue(HAOZIP), QString());
    EXPECT_EQ(readKeyValue(WINRAR + u"Path"_s), QString());
}

TEST_F(KeyStore, WritesAndReadsDefaultAndNamedValues)
{
    ASSERT_TRUE(writeKeyValue(WINRAR, u"/opt/解 压/unrar"_s));
    ASSERT_TRUE(writeKeyValue(WINRAR + u"Path"_s, u"/opt/解 压"_s));
    ASSERT_TRUE(writeKeyValue(HAOZIP, u"/opt/haozip"_s));
    // Writing the default value again replaces its line in place: the text below has a single @
    // line, still ahead of Path.
    ASSERT_TRUE(writeKeyValue(WINRAR, u"/opt/new/unrar"_s));

    EXPECT_EQ(readKeyValue(WINRAR), u"/opt/new/unrar"_s);
    // Key and value names are found whatever their case.
    EXPECT_EQ(readKeyValue(WINRAR.toLower()), u"/opt/new/unrar"_s);
    EXPECT_EQ(readKeyValue(WINRAR + u"PATH"_s), u"/opt/解 压"_s);
    EXPECT_EQ(readKeyValue(HAOZIP), u"/opt/haozip"_s);
    // The exact layout: keys in the order of their first write, without the closing backslash, @
    // for the default value, and a blank line between keys.
    EXPECT_EQ(
        storeText(),
        QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                       "Paths\\WinRAR.exe]\n@=/opt/new/unrar\nPath=/opt/解 压\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                       "Paths\\HaoZipC.exe]\n@=/opt/haozip\n")
            .toUtf8());
}

TEST_F(KeyStore, RefusesWhatTheStoreCannotHold)
{
    // A line break would end the value early and leave "lines" as a line of its own; a name
    // holding "=" would be split at the wrong place, since "a=b=x" reads as a with the value
    // "b=x".
    EXPECT_FALSE(writeKeyValue(WINRAR, u"two\nlines"_s).ok());
    EXPECT_FALSE(writeKeyValue(WINRAR + u"a=b"_s, u"x"_s).ok());
    EXPECT_EQ(storeText(), QByteArray());
}

// Each stands where the key store or Movarin.conf is expected; what is there afterwards.
struct HostileFile
{
    const char *name;
    std::function<bool(const QString &)> make;
    // Looks at the entry without reading its content, since opening a FIFO to read would wait for
    // a writer.
    std::function<bool(const QString &)> stillThere;
};

const HostileFile HOSTILE_FILES[] = {
    { "FIFO",
      hostilefiles::makeFifo,
      [](const QString &p) {
          struct stat info;
          return ::lstat(QFile::encodeName(p).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
      } },
    { "link to /dev/zero",
      hostilefiles::makeEndlessLink,
      [](const QString &p) { return QFileInfo(p).symLinkTarget() == u"/dev/zero"_s; } },
    // Well-formed lines, then more than a key store or a configuration ever holds.
    { "2 MiB file",
      [](const QString &p) {
          // The valid lines come first, so a reader that took only the beginning would return
          // their values; the tests expect none of them. The filling is 2 << 20 = 2097152 bytes,
          // and the lines before it take the size above that.
          QFile f(p);
          return f.open(QIODevice::WriteOnly)
              && f.write("KeyStore=/nonexistent\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\"
                         "Windows\\CurrentVersion\\App Paths\\WinRAR.exe]\n@=/opt/unrar\n")
              > 0
              && f.write(QByteArray(2 << 20, '#')) > 0;
      },
      [](const QString &p) { return QFileInfo(p).size() > (2 << 20); } },
};

TEST_F(KeyStore, AStoreThatIsNoRegularFileIsNeitherWaitedOnNorReplaced)
{
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    const QString store = InstallConfig::load().keyStorePath;
    for (const HostileFile &h : HOSTILE_FILES) {
        SCOPED_TRACE(h.name);
        // Clears the previous case's entry; for a link this removes the link, not what it points
        // to.
        QFile::remove(store);
        ASSERT_TRUE(h.make(store));
        // Starts out filled, so an empty value afterwards can only come from the read.
        QString value = u"unread"_s;
        Result<void> written;
        ASSERT_TRUE(hostilefiles::returnsPromptly([&] { value = readKeyValue(WINRAR); }, store));
        ASSERT_TRUE(hostilefiles::returnsPromptly(
            [&] { written = writeKeyValue(WINRAR, u"/opt/unrar"_s); }, store));
        EXPECT_EQ(value, QString());
        EXPECT_FALSE(written.ok());
        EXPECT_TRUE(h.stillThere(store));
    }
}

TEST_F(KeyStore, AConfigurationThatIsNoRegularFileGivesTheBuiltInValues)
{
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    const QString config = m_dir.filePath(u"Movarin.conf"_s);
    for (const HostileFile &h : HOSTILE_FILES) {
        SCOPED_TRACE(h.name);
        QFile::remove(config);
        ASSERT_TRUE(h.make(config));
        InstallConfig loaded;
        ASSERT_TRUE(hostilefiles::returnsPromptly([&] { loaded = InstallConfig::load(); }, config));
        // The defaults are keystore.ini in the install folder and 512 MiB; the KeyStore line of
        // the 2 MiB file must not show through.
        EXPECT_EQ(loaded.keyStorePath, m_dir.filePath(u"keystore.ini"_s));
        EXPECT_EQ(loaded.maxDownloadBytes, qint64(512) * 1024 * 1024);
        EXPECT_TRUE(h.stillThere(config));
    }
}

TEST_F(KeyStore, TheConfigurationIsReadAsWrittenByHandOrByAnIniWriter)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        QString keyStore;
        qint64 maxDownloadMB;
    };
    // Blanks around the name and value and the carriage return are dropped, but the blank inside a
    // path stays. Within quotes \" gives a plain quote and ";" starts no comment. A missing
    // MaxDownloadMB gives 512.
    const Case cases[] = {
        { "plain lines with comments",
          "; a comment\n[General]\nKeyStore = /opt/键 store.ini \r\nMaxDownloadMB=3\r\n",
          u"/opt/键 store.ini"_s,
          3 },
        { "keys before any section", "KeyStore=/a/ks.ini\nMaxDownloadMB=4\n", u"/a/ks.ini"_s, 4 },
        { "quoted with escapes",
          "[General]\nKeyStore=\"/a \\\"b\\\";=c\"\n",
          u"/a \"b\";=c"_s,
          512 },
        { "another section's keys are not ours",
          "[Other]\nKeyStore=/other.ini\nMaxDownloadMB=9\n",
          m_dir.filePath(u"keystore.ini"_s),
          512 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile config(m_dir.filePath(u"Movarin.conf"_s));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(c.text);
        // Closing writes out the buffered text before load() opens the file by itself.
        config.close();
        const InstallConfig loaded = InstallConfig::load();
        EXPECT_EQ(loaded.keyStorePath, c.keyStore);
        // The file counts in units of 1024 * 1024 bytes: 3 gives 3145728.
        EXPECT_EQ(loaded.maxDownloadBytes, c.maxDownloadMB * 1024 * 1024);
    }
}

// Two install folders whose configurations have the same size and time: each gives its own.
TEST_F(KeyStore, EachInstallFolderGivesItsOwnConfiguration)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Both texts are 15 bytes long and get this same time, so size and time alone cannot tell the
    // two files apart.
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const auto &[folder, text] : { std::pair { m_dir.path(), "KeyStore=/aaaa\n" },
                                        std::pair { other.path(), "KeyStore=/bbbb\n" } }) {
        QFile config(folder + u"/Movarin.conf"_s);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(text);
        // The text must reach the file before its time is set, since a later write would renew the
        // time.
        ASSERT_TRUE(config.flush());
        ASSERT_TRUE(config.setFileTime(time, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(InstallConfig::load().keyStorePath, u"/aaaa"_s);
    // Switching after a first load shows that nothing remembered from the first folder answers for
    // the second.
    setInstallFolder(other.path());
    EXPECT_EQ(InstallConfig::load().keyStorePath, u"/bbbb"_s);
}

} // namespace
