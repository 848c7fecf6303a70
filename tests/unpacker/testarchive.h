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

// count small files "filler <i>.txt" in folder.
QList<TestEntry> fillers(const QByteArray &folder, int count);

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

// The paths below folder (relative to it) of the hidden files and lock files of unpacker runs.
QStringList hiddenFilesBelow(const QString &folder);

// The built unpacker extracting archive into folder, held by MOVARIN_TEST_UNPACK_HOLD at the step
// hold names ("entry:<n>": its n-th entry is written; "rename:<n>": n names are in place) until
// it is released. SIGHUP and SIGQUIT start out as they do from a terminal, or ignored as under
// nohup when ignoreHangUp is set.
class HeldUnpacker
{
public:
    HeldUnpacker(const QString &archive,
                 const QString &folder,
                 const QByteArray &hold,
                 bool ignoreHangUp = false);
    ~HeldUnpacker();
    HeldUnpacker(const HeldUnpacker &) = delete;
    HeldUnpacker &operator=(const HeldUnpacker &) = delete;

    // Waits until the unpacker holds at its step; false when it ended first, or did not get
    // there within 60 s.
    bool waitUntilHeld();
    void signal(int number);
    // Lets it go on and waits for its end: its exit code, -1 when it did not end normally within
    // 60 s.
    int releaseAndWait();
    // Everything it wrote on standard error so far.
    QByteArray errorOutput();

private:
    QProcess m_process;
    QByteArray m_errors;
};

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
