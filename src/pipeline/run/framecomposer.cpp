#include "framecomposer.h"

#include <filesystem>

#include <QFile>

#include "platform/jobpool.h"
#include "imaging/pictureservices.h"
#include "pipeline/run/framebudget.h"
#include "pipeline/run/parallelslots.h"

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

bool linkFrame(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::remove(fsPath(to), error);
    std::filesystem::create_hard_link(fsPath(from), fsPath(to), error);
    if (!error)
        return true;
    error.clear();
    return std::filesystem::copy_file(fsPath(from), fsPath(to), error) && !error;
}

FrameComposer::FrameComposer(Settings settings, ZoomRect &zoomRect)
    : m_settings(std::move(settings))
    , m_zoomRect(zoomRect)
{ }

QString FrameComposer::frame(int number) const
{
    return m_settings.tmpFolder + frameFileName(number, m_settings.effect != 0);
}

bool FrameComposer::composePicture(const QString &picture,
                                   const QString &target,
                                   int width,
                                   int height)
{
    if (m_settings.stretchToFrame)
        return ZoomPic(picture, target, width, height);
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (!GetWidHeight(picture, pictureWidth, pictureHeight) || pictureHeight == 0)
        return false;
    const CanvasPlacement placement = letterbox(pictureWidth, pictureHeight, width, height);
    const QString scaled = m_settings.dataDir + m_settings.scratchName;
    return ZoomPic(picture, scaled, placement.width, placement.height)
        && PicsOverLayer(m_settings.dataDir + u"BlackCanvas.jpg",
                         scaled,
                         target,
                         placement.x,
                         placement.y,
                         0,
                         100);
}

bool FrameComposer::composeSlot(VideoPlan &plan,
                                int slot,
                                const QString &target,
                                const Replace &replace)
{
    QString picture = plan.pictures.at(slot).path;
    while (!composePicture(picture, target, plan.width, plan.height)) {
        const std::optional<QString> next = replace(slot);
        if (!next)
            return false;
        picture = *next;
    }
    return true;
}

bool FrameComposer::composeSlots(VideoPlan &plan, const Replace &replace, const Step &step)
{
    const bool effect = m_settings.effect != 0;
    const QString source = m_settings.tmpFolder + u"Tmp.jpg";
    const QString canvas = m_settings.dataDir + u"BlackCanvas.jpg";
    int &i = plan.frameCounter;
    const int slots = std::min<int>(plan.slotCount, static_cast<int>(plan.pictures.size()));
    for (int slot = 0; slot < slots; ++slot) {
        if (m_settings.onePerPicture && slot == 1)
            break;
        // With an effect the composed picture becomes the source of the slot's effect frames,
        // and no six-digit file of the slot remains.
        if (!composeSlot(plan, slot, effect ? source : frame(i), replace))
            return false;
        int sourceWidth = plan.width;
        int sourceHeight = plan.height;
        if (effect && !GetWidHeight(source, sourceWidth, sourceHeight))
            return false;
        const int steps = std::max(plan.framesPerSlot - m_settings.framesShortPerSlot, 1);
        for (int n = 1; n <= steps; ++n) {
            if (effect) {
                MakeEffectFrame(canvas,
                                source,
                                frame(i),
                                m_settings.effect,
                                n,
                                plan.framesPerSlot,
                                sourceWidth,
                                sourceHeight,
                                plan.width,
                                plan.height,
                                m_zoomRect);
                if (!QFile::exists(frame(i)))
                    return false;
                ++i;
            } else {
                ++i;
                if (!linkFrame(frame(i - 1), frame(i)))
                    return false;
            }
            if (!step(i))
                return false;
        }
    }
    return true;
}

bool FrameComposer::compose(VideoPlan &plan, const Replace &replace, const Step &step)
{
    const bool effect = m_settings.effect != 0;
    const int threads = m_settings.threads > 0 ? m_settings.threads : coreCount();
    const bool composed = threads > 1
        ? ParallelSlots(m_settings, m_zoomRect, threads).run(plan, replace, step)
        : composeSlots(plan, replace, step);
    if (!composed)
        return false;
    const QString source = m_settings.tmpFolder + u"Tmp.jpg";
    int &i = plan.frameCounter;
    while (i < plan.totalFrames) {
        ++i;
        // With an effect the fill shows the last picture without effect, from frame i - 1 on.
        const bool linked
            = effect ? linkFrame(source, frame(i - 1)) : linkFrame(frame(i - 1), frame(i));
        if (!linked)
            return false;
        if (!step(i))
            return false;
    }
    if (effect)
        QFile::remove(source);
    return true;
}
