#pragma once

#include <QString>

#include "media/mediaprobes.h"

// The frame rate of every video made from pictures.
constexpr int FRAMES_PER_SECOND = 25;

// Nearest whole number, halves to the even neighbour (262.5 gives 262).
int roundHalfEven(double value);

// 25 frames per second of duration, shared equally among the slots; the remainder goes to the
// last slot through the fill.
struct FrameBudget
{
    int totalFrames = 0;
    int framesPerSlot = 0;
};
FrameBudget frameBudget(double durationSeconds, int slotCount);

// What the encoder makes of frames at FRAMES_PER_SECOND and audio of audioSeconds: a video as long
// as the longer of the two, with every frame.
PlannedVideo plannedVideo(bool withAudio, double audioSeconds, int frames);

// Where a picture lands on the black canvas: scaled to the frame width, or to the frame height
// when that makes it too tall, and centred.
struct CanvasPlacement
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
CanvasPlacement letterbox(int pictureWidth, int pictureHeight, int frameWidth, int frameHeight);

// "000001.jpg" for frame 1; seven digits ("0000001.jpg") for effect frames.
QString frameFileName(int frame, bool sevenDigits);
