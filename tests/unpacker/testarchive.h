#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <ostream>

// Archives made entry by entry with libarchive's writer, so that tests can hold names and links
// that no file system would give a packing tool.
struct TestEntry
{
    enum Kind { File, Folder, Symlink, HardLink, Fifo };
    QByteArray path;
    Kind kind = File;
    QByteArray data; // a file's contents, or the target of a link
    int mode = 0644;

    static TestEntry file(const QByteArray &path, const QByteArray &data, int mode = 0644);
    static TestEntry folder(const QByteArray &path);
    static TestEntry symlink(const QByteArray &path, const QByteArray &target);
    static TestEntry hardLink(const QByteArray &path, const QByteArray &target);
    static TestEntry fifo(const QByteArray &path);
};

// format: "zip", "7zip" or "pax"; filter: "" or "gzip". False when libarchive refused.
bool writeTestArchive(const QString &path,
                      const QList<TestEntry> &entries,
                      const QByteArray &format = "pax",
                      const QByteArray &filter = QByteArray());

// Every path under folder (hidden ones too, links not followed) with what it is: contents and
// permissions of a file, the target of a link, "folder". Two equal snapshots mean nothing changed.
QMap<QString, QString> folderSnapshot(const QString &folder);

struct ProgramRun
{
    int exitCode = -1; // -1 when it did not start or did not end normally within the time
    QByteArray errorOutput;
};

// Runs program with args (no shell) and waits for it, at most 120 s.
ProgramRun runProgram(const QString &program,
                      const QStringList &args,
                      const QString &workingFolder = QString(),
                      const QProcessEnvironment &environment
                      = QProcessEnvironment::systemEnvironment());

// Writes data into path, making its folders. False on any failure.
bool writeFile(const QString &path, const QByteArray &data);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray contents(const QString &path);

// The unpacker of the install folder the build lays out.
QString builtUnpacker();

// Readable failure messages for texts and snapshots.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QMap<QString, QString> &snapshot, std::ostream *out)
{
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        *out << "\n  " << it.key().toStdString() << ": " << it.value().toStdString();
}
