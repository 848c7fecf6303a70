#include "paralleleffects.h"

#include <algorithm>
#include <memory>

#include <QFile>

#include "composedpicture.h"
#include "effectframes.h"
#include "framebudget.h"
#include "jobpool.h"
#include "picturereader.h"
#include "picturewriter.h"

using namespace Qt::StringLiterals;

namespace {

// Pictures decoded at once may hold this much; one is always let through.
constexpr qint64 PICTURE_MEMORY_BUDGET = 128'000'000;
// Frames in flight may hold this much: each its drawing and its packed copy for the JPEG writer.
constexpr qint64 FRAME_MEMORY_BUDGET = 64'000'000;
constexpr qint64 FRAME_COPIES = 2;
// Slots composed ahead of the one whose frames are handed out.
constexpr int SLOTS_AHEAD = 2;

enum class Progress { Pending, Done, Failed };

struct Slot
{
    enum class State { Waiting, Composing, Composed, Unreadable };
    QString picture;
    State state = State::Waiting;
    qint64 cost = 0;
    std::shared_ptr<const ComposedPicture> composed;
};

} // namespace

ParallelEffectFrames::ParallelEffectFrames(const FrameComposer::Settings &settings,
                                           ZoomRect &zoomRect,
                                           int threads)
    : m_settings(settings)
    , m_zoomRect(zoomRect)
    , m_threads(std::max(threads, 1))
{ }

bool ParallelEffectFrames::run(VideoPlan &plan,
                               const FrameComposer::Replace &replace,
                               const FrameComposer::Step &step)
{
    const int pictures = std::min<int>(plan.slotCount, static_cast<int>(plan.pictures.size()));
    const int slotCount = m_settings.onePerPicture ? std::min(pictures, 1) : pictures;
    const int steps = std::max(plan.framesPerSlot - m_settings.framesShortPerSlot, 1);
    const int firstFrame = plan.frameCounter;
    const int frameCount = slotCount * steps;
    const QSize frameSize(plan.width, plan.height);
    const QImage canvas = readPicture(m_settings.dataDir + u"BlackCanvas.jpg"_s);
    const double canvasRatio = canvas.isNull() ? 0.0 : double(canvas.height()) / canvas.width();
    const qint64 frameCost = qint64(plan.width) * plan.height * 4 * FRAME_COPIES;
    const int framesInFlightLimit = int(
        std::clamp<qint64>(FRAME_MEMORY_BUDGET / std::max<qint64>(frameCost, 1), 1, m_threads + 2));

    std::vector<Slot> slots(slotCount);
    for (int k = 0; k < slotCount; ++k)
        slots[k].picture = plan.pictures.at(k).path;
    std::vector<Progress> frames(frameCount, Progress::Pending);
    qint64 composingCost = 0;
    int framesInFlight = 0;
    // Declared last: it waits for its running jobs before the state they report to goes.
    // No more threads than jobs can run at once: memory that a thread keeps for its next job
    // then stays bounded too, however many cores there are.
    JobPool pool(std::min(m_threads, framesInFlightLimit + 1));

    const auto startComposing = [&](int k) {
        Slot &slot = slots[k];
        slot.state = Slot::State::Composing;
        composingCost += slot.cost;
        auto result = std::make_shared<std::optional<ComposedPicture>>();
        pool.start(
            [result,
             picture = slot.picture,
             canvas,
             frameSize,
             stretch = m_settings.stretchToFrame] {
                *result = composePictureInMemory(picture, canvas, stretch, frameSize);
            },
            [&, k, result] {
                Slot &done = slots[k];
                composingCost -= done.cost;
                if (*result) {
                    done.composed = std::make_shared<const ComposedPicture>(std::move(**result));
                    done.state = Slot::State::Composed;
                } else {
                    done.state = Slot::State::Unreadable;
                }
            });
    };
    const auto startFrame = [&](int k, int n) {
        const std::shared_ptr<const ComposedPicture> &source = slots[k].composed;
        const EffectFrameRecipe recipe = effectFrameRecipe(m_settings.effect,
                                                           n,
                                                           plan.framesPerSlot,
                                                           source->image.size(),
                                                           canvasRatio,
                                                           m_zoomRect);
        const int index = k * steps + n - 1;
        const QString target = m_settings.tmpFolder + frameFileName(firstFrame + index, true);
        auto written = std::make_shared<bool>(false);
        ++framesInFlight;
        pool.start(
            [written, recipe, canvas, source, target, frameSize] {
                const std::optional<QByteArray> bytes
                    = effectFrameBytes(recipe, canvas, source->image, source->bytes, frameSize);
                *written = bytes && writeFileBytes(*bytes, target);
                if (!*written)
                    QFile::remove(target);
            },
            [&, index, written] {
                --framesInFlight;
                frames[index] = *written ? Progress::Done : Progress::Failed;
            });
    };

    int nextToCompose = 0;
    int current = 0; // the slot whose frames are handed out
    int nextStep = 1;
    int reported = 0;
    for (;;) {
        // Pictures in slot order, a few slots ahead, as far as memory allows.
        while (nextToCompose < slotCount && nextToCompose <= current + SLOTS_AHEAD) {
            Slot &slot = slots[nextToCompose];
            if (slot.cost == 0)
                slot.cost = decodingBytes(slot.picture, frameSize);
            if (composingCost > 0 && composingCost + slot.cost > PICTURE_MEMORY_BUDGET)
                break;
            startComposing(nextToCompose++);
        }
        // Frames in order; a picture that cannot be read is replaced when its slot comes up,
        // so the replacements are drawn in the order of the slots.
        while (current < slotCount) {
            Slot &slot = slots[current];
            if (slot.state == Slot::State::Unreadable) {
                const std::optional<QString> next = replace(current);
                if (!next)
                    return false;
                slot.picture = *next;
                slot.cost = decodingBytes(slot.picture, frameSize);
                startComposing(current);
                break;
            }
            if (slot.state != Slot::State::Composed)
                break;
            if (nextStep == 1 && !m_settings.stretchToFrame
                && !writeFileBytes(slot.composed->scaled,
                                   m_settings.dataDir + m_settings.scratchName))
                return false;
            while (nextStep <= steps && framesInFlight < framesInFlightLimit)
                startFrame(current, nextStep++);
            if (nextStep <= steps)
                break;
            // The fill shows the last picture without effect, from its file.
            if (current == slotCount - 1
                && !writeFileBytes(slot.composed->bytes, m_settings.tmpFolder + u"Tmp.jpg"_s))
                return false;
            slot.composed.reset();
            ++current;
            nextStep = 1;
        }
        while (reported < frameCount && frames[reported] != Progress::Pending) {
            if (frames[reported] == Progress::Failed)
                return false;
            ++reported;
            if (!step(firstFrame + reported))
                return false;
        }
        if (reported == frameCount)
            break;
        pool.waitForAnEnd();
    }
    plan.frameCounter = firstFrame + frameCount;
    return true;
}
