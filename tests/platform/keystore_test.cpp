#include "platform/keystore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/installfolder.h"

using namespace Qt::StringLiterals;

namespace {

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
    ASSERT_TRUE(writeKeyValue(WINRAR, u"/opt/unpacker/unrar"_s));
    EXPECT_EQ(readKeyValue(HAOZIP), QString());
    EXPECT_EQ(readKeyValue(WINRAR + u"Path"_s), QString());
}

TEST_F(KeyStore, WritesAndReadsDefaultAndNamedValues)
{
    ASSERT_TRUE(writeKeyValue(WINRAR, u"/opt/解 压/unrar"_s));
    ASSERT_TRUE(writeKeyValue(WINRAR + u"Path"_s, u"/opt/解 压"_s));
    ASSERT_TRUE(writeKeyValue(HAOZIP, u"/opt/haozip"_s));
    ASSERT_TRUE(writeKeyValue(WINRAR, u"/opt/new/unrar"_s));

    EXPECT_EQ(readKeyValue(WINRAR), u"/opt/new/unrar"_s);
    EXPECT_EQ(readKeyValue(WINRAR.toLower()), u"/opt/new/unrar"_s);
    EXPECT_EQ(readKeyValue(WINRAR + u"PATH"_s), u"/opt/解 压"_s);
    EXPECT_EQ(readKeyValue(HAOZIP), u"/opt/haozip"_s);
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
    EXPECT_FALSE(writeKeyValue(WINRAR, u"two\nlines"_s));
    EXPECT_FALSE(writeKeyValue(WINRAR + u"a=b"_s, u"x"_s));
    EXPECT_EQ(storeText(), QByteArray());
}

} // namespace
