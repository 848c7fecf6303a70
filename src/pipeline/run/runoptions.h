#pragma once

#include <optional>

#include <QSize>
#include <QString>
#include <QStringList>

// The option values that one run reads from the main window. Folders end with "/".
struct RunOptions
{
    QString picDir; // MvrPath1, File1 / ListM
    QString mustDir; // MvrPath2, File2 / ListN
    QString audioDir; // MvrPath3, File3 / ListA
    QString outputDir; // LOutDir

    int picturesPerVideo = 3; // TNum1, 1..10
    int requiredPosition = 0; // LPos, 0..picturesPerVideo + 1
    QString outputSize = QStringLiteral("960x540"); // CmbSize, "W" "x" "H"
    QString outputType = QStringLiteral("mp4"); // CmbType text
    int outputTypeIndex = 0; // CmbType index: 0 mp4, 1 avi, 2 flv
    int effect = 0; // CmbEff index, 0..4

    bool compress = false; // ChComp
    bool stretchToFrame = true; // ChZoom
    bool noRepeats = true; // ChNoDuplicate
    bool mute = false; // ChMute
    bool onePerPicture = false; // ChOne
    bool nameAfterAudio = false; // ChNameAudio
    bool merge = false; // ChAddToVideos
    bool mergeAtEnd = false; // ChToEnd
    bool mergeAtBothEnds = false; // ChHeadEnd
    bool renewTail = false; // ChUpdate
    QString clipSecondsText = QStringLiteral("2"); // TTime as typed, 1..120

    bool limitRun = true; // ChMax
    QString runLimitText = QStringLiteral("1000"); // TMax as typed, 1..3000
    bool useWorkers = false; // ChMul
    int workerCount = 3; // LMul, 2..10
    bool shutDownAfter = false; // ChShut

    // TTime as a number of seconds (0 when it holds none).
    int clipSeconds() const;
    // The number with which TMax begins (0 when it begins with none).
    int runLimit() const;
    // outputSize as a frame size (see frameSizeOf).
    std::optional<QSize> frameSize() const;
};

// A "W" "x" "H" text as a frame size, split at its first "x"; nullopt when it holds no "x", a
// side is not a whole decimal number, or a side lies outside 1..MAX_FRAME_SIDE.
std::optional<QSize> frameSizeOf(const QString &text);

// The lists that a run reads with RunOptions: names without folder, except mainVideos.
struct RunLists
{
    QStringList pictures; // ListM: pictures the user kept
    QStringList required; // ListN
    QStringList audio; // ListA
    QStringList pictureFiles; // File1: every matching picture of picDir
    QStringList requiredFiles; // File2
    QStringList audioFiles; // File3
    QStringList mainVideos; // List1: full paths
};

// Folders and the encoder that start-up settles and every run reads.
struct RunEnvironment
{
    QString dataDir; // the data folder, ends with "/"
    QString tmpRoot; // the drive chosen for "MvrTmp" (drives.h), ends with "/"
    QString encoderExe; // the encoder's file name, without folder
    QString encoderDir; // the encoder's folder, ends with "/"
};
