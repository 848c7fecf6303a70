#pragma once

#include <QList>
#include <QString>

// The lists of the main window that a video draws from or marks.
enum class PickList {
    PictureFiles, // File1
    Pictures, // ListM
    RequiredFiles, // File2
    Required, // ListN
    AudioFiles, // File3
    Audio, // ListA
};

struct DrawnPicture
{
    QString path;
    PickList list = PickList::Pictures;
    int position = 0;
};

// What one MakeOneVideo call works out, from the drawing to the encoder run.
struct VideoPlan
{
    int width = 0; // the frame size in pixels
    int height = 0;
    QList<DrawnPicture> pictures; // the row in showing order
    QList<int> requiredMarks; // positions drawn from File2 and ListN
    QList<int> pictureMarks; // positions drawn from ListM
    QString audioPath;
    int audioMark = -1; // position in File3; -1 when no audio was drawn
    QString audioBaseName;
    double duration = 0; // seconds
    int slotCount = 0; // entries of pictures that receive frames
    int totalFrames = 0;
    int framesPerSlot = 0;
    int frameCounter = 0;
    QString outputPath;
};
