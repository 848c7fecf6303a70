#include "download/signature.h"
#include "download/verifieddownload.h"
#include "support/httptestserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Response = HttpTestServer::Response;

// A fresh Ed25519 key pair made for the test run; no private key is stored anywhere.
class TestSigner
{
public:
    TestSigner()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    { }

    QByteArray publicKey() const
    {
        QByteArray key(32, '\0');
        size_t size = size_t(key.size());
        if (!m_key
            || EVP_PKEY_get_raw_public_key(
                   m_key.get(), reinterpret_cast<unsigned char *>(key.data()), &size)
                != 1)
            return {};
        return key;
    }

    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(64, '\0');
        size_t size = size_t(signature.size());
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                              &EVP_MD_CTX_free);
        if (!m_key || !context
            || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(context.get(),
                              reinterpret_cast<unsigned char *>(signature.data()),
                              &size,
                              reinterpret_cast<const unsigned char *>(message.constData()),
                              size_t(message.size()))
                != 1)
            return {};
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray flipped(QByteArray data, qsizetype index)
{
    data[index] = char(data[index] ^ 0x01);
    return data;
}

class Signatures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(signer.publicKey().size(), 32);
        ASSERT_EQ(other.publicKey().size(), 32);
    }
    QString path(const QString &name) const { return folder.filePath(name); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    TestSigner signer;
    TestSigner other;
};

} // namespace

TEST_F(Signatures, OnlyTheSignatureOfTheseBytesWithThisKeyPasses)
{
    const QByteArray archive = QByteArray(200000, 'a') + "end";
    ASSERT_TRUE(writeFile(path(u"Movarin.rar"_s), archive));
    ASSERT_TRUE(writeFile(path(u"empty.bin"_s), QByteArray()));
    ASSERT_TRUE(writeFile(path(u"changed.rar"_s), flipped(archive, 100000)));
    const QByteArray good = signer.sign(archive);

    struct Case
    {
        const char *name;
        QString file;
        QByteArray signature;
        QByteArray publicKey;
        ErrorKind expected;
    };
    const Case cases[] = {
        { "good", path(u"Movarin.rar"_s), good, signer.publicKey(), ErrorKind::None },
        { "empty file",
          path(u"empty.bin"_s),
          signer.sign({}),
          signer.publicKey(),
          ErrorKind::None },
        { "changed file",
          path(u"changed.rar"_s),
          good,
          signer.publicKey(),
          ErrorKind::VerifyFailed },
        { "changed signature",
          path(u"Movarin.rar"_s),
          flipped(good, 10),
          signer.publicKey(),
          ErrorKind::VerifyFailed },
        { "other key", path(u"Movarin.rar"_s), good, other.publicKey(), ErrorKind::VerifyFailed },
        { "short signature",
          path(u"Movarin.rar"_s),
          good.left(63),
          signer.publicKey(),
          ErrorKind::VerifyFailed },
        { "no signature", path(u"Movarin.rar"_s), {}, signer.publicKey(), ErrorKind::VerifyFailed },
        { "short key",
          path(u"Movarin.rar"_s),
          good,
          signer.publicKey().left(31),
          ErrorKind::InvalidInput },
        { "missing file", path(u"missing.rar"_s), good, signer.publicKey(), ErrorKind::NotFound },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void> result = verifyDetachedSignature(c.file, c.signature, c.publicKey);
        EXPECT_EQ(result.ok(), c.expected == ErrorKind::None);
        if (!result.ok()) {
            EXPECT_EQ(result.error().kind, c.expected) << result.error().message.toStdString();
        }
    }
}

TEST_F(Signatures, VerifiedDownloadKeepsOnlyASignedFile)
{
    HttpTestServer server;
    const QByteArray program = "#!/bin/sh\necho worker\n";
    const QByteArray tampered = "#!/bin/sh\necho other\n";
    server.setResponse(u"/Sevrant.rar"_s, Response::ok(program));
    server.setResponse(u"/Sevrant.rar.sig"_s, Response::ok(signer.sign(program)));
    server.setResponse(u"/tampered.rar"_s, Response::ok(tampered));
    server.setResponse(u"/tampered.rar.sig"_s, Response::ok(signer.sign(program)));
    server.setResponse(u"/unsigned.rar"_s, Response::ok(program));
    server.setResponse(u"/gone.rar.sig"_s, Response::ok(signer.sign(program)));

    struct Case
    {
        const char *name;
        QString urlPath;
        bool expected;
    };
    const Case cases[] = {
        { "good signature", u"/Sevrant.rar"_s, true },
        { "bad signature", u"/tampered.rar"_s, false },
        { "missing signature", u"/unsigned.rar"_s, false },
        { "missing file", u"/gone.rar"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(u"Sevrant.exe"_s);
        QFile::remove(file);
        const Result<void> result
            = downloadVerified(server.url(c.urlPath), file, signer.publicKey());
        EXPECT_EQ(result.ok(), c.expected);
        if (c.expected) {
            EXPECT_EQ(contents(file), program);
        } else {
            EXPECT_EQ(result.error().kind,
                      c.urlPath == u"/gone.rar"_s ? ErrorKind::NetworkFailed
                                                  : ErrorKind::VerifyFailed);
            EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
        }
    }
    EXPECT_EQ(server.requestCount(u"/unsigned.rar"_s), 0) << "no signature, no download";
}

TEST_F(Signatures, RefusedDownloadLeavesTheEarlierFileAlone)
{
    HttpTestServer server;
    server.setResponse(u"/Movarin.rar"_s, Response::ok("tampered archive"));
    server.setResponse(u"/Movarin.rar.sig"_s, Response::ok(signer.sign("genuine archive")));
    const QString file = path(u"Movarin.rar"_s);
    ASSERT_TRUE(writeFile(file, "previous archive"));

    EXPECT_FALSE(downloadVerified(server.url(u"/Movarin.rar"_s), file, signer.publicKey()).ok());
    EXPECT_EQ(contents(file), "previous archive");
    EXPECT_EQ(files(), QStringList { u"Movarin.rar"_s });
}
