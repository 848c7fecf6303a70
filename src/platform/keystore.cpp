#include "keystore.h"

#include <QSaveFile>
#include <QStringList>

#include "platform/fileops.h"
#include "platform/installfolder.h"
#include "platform/inilines.h"

using namespace Qt::StringLiterals;

namespace {

struct KeyAddress
{
    QString section;
    QString name;
};

KeyAddress addressOf(const QString &keyPath)
{
    const qsizetype cut = keyPath.lastIndexOf(u'\\');
    const QString name = keyPath.mid(cut + 1);
    return { cut < 0 ? QString() : keyPath.left(cut), name.isEmpty() ? u"@"_s : name };
}

} // namespace

QString readKeyValue(const QString &keyPath)
{
    const KeyAddress address = addressOf(keyPath);
    const QStringList lines
        = readIniLines(InstallConfig::load().keyStorePath).value_or(QStringList {});
    const qsizetype line
        = findIniValueLine(lines, findIniSection(lines, address.section), address.name);
    if (line < 0)
        return {};
    return iniLineValue(lines.at(line));
}

Result<void> writeKeyValue(const QString &keyPath, const QString &value)
{
    const KeyAddress address = addressOf(keyPath);
    const auto breaksLine = [](const QString &s) { return s.contains(u'\n') || s.contains(u'\r'); };
    if (breaksLine(keyPath) || breaksLine(value) || address.name.contains(u'=')
        || address.section.contains(u']'))
        return Error { ErrorKind::InvalidInput, u"键或值含有换行或等号，无法保存"_s };

    const QString path = InstallConfig::load().keyStorePath;
    // Something else than a regular file under its name is neither read nor replaced.
    const Result<QStringList> stored = readIniLines(path);
    if (!stored)
        return Error { stored.error().kind, path + u"："_s + stored.error().message };
    QStringList lines = *stored;
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const QString entry = address.name + u'=' + value;
    const IniSpan span = findIniSection(lines, address.section);
    const qsizetype line = findIniValueLine(lines, span, address.name);
    if (line >= 0) {
        lines[line] = entry;
    } else if (span.first >= 0) {
        qsizetype at = span.end;
        while (at > span.first && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    } else {
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(u'[' + address.section + u']');
        lines.append(entry);
    }

    const auto cannotWrite = [&](const QString &why) {
        return Error { ErrorKind::IoFailed, path + u"："_s + why };
    };
    if (!makeSureDirectoryPathExists(path))
        return cannotWrite(u"无法建立它所在的文件夹"_s);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(file.errorString());
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        return cannotWrite(file.errorString());
    return {};
}
