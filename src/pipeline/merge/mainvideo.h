#pragma once

#include <optional>

#include <QString>

// A main video of the merge mode: the clip and the main video's new copy take its frame size,
// frame rate and video bit rate, so that the join can copy their streams.
struct MainVideo
{
    QString path;
    int width = 0;
    int height = 0;
    int frameRate = 0; // frames per second, whole
    int bitRate = 0; // kb/s; 0 when unknown
};

// How the main video's sound reaches "Main.mp3".
enum class MainAudio {
    CopyMp3, // its first audio stream is MP3
    EncodeToMp3, // any other audio
    Silent, // no audio stream: the silent track of the video's length
};

struct MainVideoFacts
{
    MainVideo video;
    MainAudio audio = MainAudio::Silent;
    double seconds = 0; // length of the whole file; 0 when unknown
};

// nullopt when the file's frame size cannot be read; unknown rates stay 0.
std::optional<MainVideoFacts> readMainVideo(const QString &path);

// "1280x720", as the size box shows it.
QString frameSizeText(const MainVideo &video);
