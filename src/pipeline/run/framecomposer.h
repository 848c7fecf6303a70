#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "pipeline/run/effectframes.h"
#include "pipeline/run/videoplan.h"

// Writes the numbered JPEG frames of one video into the temporary folder: each shown picture
// composed once at the frame size (stretched, or letterboxed on the black canvas), its further
// frames hard links of that file or effect frames, then the fill up to the length of the audio.
// The pictures and the effect frames are drawn on every core.
// A file is never written through a link: the picture services write by rename, and every
// copy is a new directory entry.
class FrameComposer
{
public:
    struct Settings
    {
        QString tmpFolder; // the temporary folder, ends with "/"
        QString dataDir; // holds "BlackCanvas.jpg" and the scratch "Tmp.jpg"
        bool stretchToFrame = true;
        int effect = 0; // 0 none, 1..4
        bool onePerPicture = false;
        // The scaled picture in dataDir; a worker's carries its number so workers stay apart.
        QString scratchName = QStringLiteral("Tmp.jpg");
        // How many frames fewer than framesPerSlot a slot gets (at least one): the worker's 1.
        int framesShortPerSlot = 0;
        // Threads that compose the pictures and draw the effect frames: 0 one per core; 1 does
        // it all one after another on the calling thread. Either way every file has the same
        // name and the same bytes.
        int threads = 0;
    };
    // Called after every frame step and fill step with the frame counter; false ends the work.
    using Step = std::function<bool(int frameCounter)>;
    // Another picture for slot index, whose picture could not be read; none when there is none.
    using Replace = std::function<std::optional<QString>(int index)>;

    FrameComposer(Settings settings, ZoomRect &zoomRect);

    // Uses plan's frame size, pictures, slotCount, totalFrames and framesPerSlot; keeps
    // frameCounter. False when a frame could not be written (no picture of a slot could be read,
    // a full disk) or step ended the work: the sequence would have a gap.
    bool compose(VideoPlan &plan, const Replace &replace, const Step &step);

private:
    bool composeSlots(VideoPlan &plan, const Replace &replace, const Step &step);
    bool composePicture(const QString &picture, const QString &target, int width, int height);
    bool composeSlot(VideoPlan &plan, int slot, const QString &target, const Replace &replace);
    QString frame(int number) const;

    Settings m_settings;
    ZoomRect &m_zoomRect;
};

// A new directory entry for the content of from: a hard link, or a copy where links fail.
bool linkFrame(const QString &from, const QString &to);
