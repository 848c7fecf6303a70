#include "signature.h"

#include <QFile>

#include "platform/sourcefile.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype publicKeyBytes = 32;

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestContextDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

Result<void> verifyDetachedSignature(const QString &file,
                                     const QByteArray &signature,
                                     const QByteArray &publicKey)
{
    if (publicKey.size() != publicKeyBytes)
        return Error { ErrorKind::InvalidInput,
                       u"公钥有 %1 字节，应为 32 字节"_s.arg(publicKey.size()) };
    if (signature.size() != SIGNATURE_BYTES)
        return Error { ErrorKind::VerifyFailed,
                       u"%1 的签名有 %2 字节，应为 64 字节"_s.arg(file).arg(signature.size()) };

    // A FIFO or a device under the file's name is refused, not waited on or read without end.
    const Result<std::unique_ptr<QFile>> opened = openSourceFile(file);
    if (!opened)
        return Error { opened.error().kind,
                       u"无法读取 %1：%2"_s.arg(file, opened.error().message) };
    QFile *source = opened->get();
    // Ed25519 signs the message as a whole; a mapping spares a copy of large archives.
    QByteArray contents;
    const uchar *data = source->size() > 0 ? source->map(0, source->size()) : nullptr;
    qint64 size = source->size();
    if (!data) {
        contents = source->readAll();
        if (source->error() != QFileDevice::NoError)
            return Error { ErrorKind::IoFailed,
                           u"无法读取 %1：%2"_s.arg(file, source->errorString()) };
        data = bytes(contents);
        size = contents.size();
    }

    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKeyBytes));
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    const bool matches = key && context
        && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), bytes(signature), SIGNATURE_BYTES, data, size_t(size))
            == 1;
    ERR_clear_error(); // a mismatch leaves an entry in OpenSSL's per-thread error queue
    if (!matches)
        return Error { ErrorKind::VerifyFailed, u"%1 与签名不符"_s.arg(file) };
    return {};
}
