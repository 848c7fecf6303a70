#include "parallelslots.h"

#include <algorithm>
#include <memory>

#include <QFile>

#include "platform/jobpool.h"
#include "imaging/picturereader.h"
#include "imaging/picturewriter.h"
#include "pipeline/run/composedpicture.h"
#include "pipeline/run/effectframes.h"
#include "pipeline/run/framebudget.h"

using namespace Qt::StringLiterals;

namespace {

// What the pictures being decoded and the frames in flight may hold together (two 12-megapixel
// photos, one of them with 16 bits per channel, and two JPEG photos; or one photo and a dozen
// frames); a job is always let through when nothing else runs.
constexpr qint64 MEMORY_BUDGET = 200'000'000;
// A frame in flight holds its drawing and its packed copy for the JPEG writer.
constexpr qint64 FRAME_COPIES = 2;
// Slots composed ahead of the one whose frames are handed out.
constexpr int SLOTS_AHEAD = 3;

enum class Progress { Pending, Done, Failed };

struct Slot
{
    enum class State { Waiting, Composing, Composed, Unreadable };
    QString picture;
    State state = State::Waiting;
    qint64 cost = 0;
    std::shared_ptr<const ComposedPicture> composed;
};

// One run of ParallelSlots: the state that the pool's jobs report to, on the calling thread.
class SlotRun
{
public:
    SlotRun(const FrameComposer::Settings &settings,
            ZoomRect &zoomRect,
            int threads,
            VideoPlan &plan,
            const FrameComposer::Replace &replace,
            const FrameComposer::Step &step)
        : m_settings(settings)
        , m_zoomRect(zoomRect)
        , m_plan(plan)
        , m_replace(replace)
        , m_step(step)
        , m_frameSize(plan.width, plan.height)
        , m_canvas(readPicture(settings.dataDir + u"BlackCanvas.jpg"_s))
        , m_firstFrame(plan.frameCounter)
        , m_frameCost(qint64(plan.width) * plan.height * 4 * FRAME_COPIES)
        // No more threads than jobs can run at once: memory that a thread keeps for its next
        // job then stays bounded too, however many cores there are.
        , m_pool(
              int(std::clamp<qint64>(MEMORY_BUDGET / std::max<qint64>(m_frameCost, 1), 1, threads)))
    {
        const int pictures = std::min<int>(plan.slotCount, static_cast<int>(plan.pictures.size()));
        const int slotCount = settings.onePerPicture ? std::min(pictures, 1) : pictures;
        m_steps = std::max(plan.framesPerSlot - settings.framesShortPerSlot, 1);
        m_slots.resize(slotCount);
        for (int k = 0; k < slotCount; ++k)
            m_slots[k].picture = plan.pictures.at(k).path;
        if (settings.effect != 0)
            m_frames.assign(slotCount * m_steps, Progress::Pending);
    }

    bool run()
    {
        for (;;) {
            startCompositions();
            if (!handOutFrames() || !reportFrames())
                return false;
            if (m_current == int(m_slots.size()) && m_reported == int(m_frames.size()))
                break;
            m_pool.waitForAnEnd();
        }
        m_plan.frameCounter = m_firstFrame + int(m_slots.size()) * m_steps;
        return true;
    }

private:
    bool fits(qint64 cost) const { return m_memory == 0 || m_memory + cost <= MEMORY_BUDGET; }

    QString frame(int number) const
    {
        return m_settings.tmpFolder + frameFileName(number, m_settings.effect != 0);
    }

    // Pictures in slot order, a few slots ahead, as far as memory allows. The next slot's
    // picture, when it waits for memory, holds back further frames, which would otherwise keep
    // taking what others free; pictures further ahead wait for their turn.
    void startCompositions()
    {
        m_nextPictureWaits = false;
        while (m_nextToCompose < int(m_slots.size())
               && m_nextToCompose <= m_current + SLOTS_AHEAD) {
            Slot &slot = m_slots[m_nextToCompose];
            if (slot.cost == 0)
                slot.cost = decodingBytes(slot.picture, m_frameSize);
            if (!fits(slot.cost)) {
                m_nextPictureWaits = m_nextToCompose <= m_current + 1;
                return;
            }
            startComposing(m_nextToCompose++);
        }
    }

    void startComposing(int k)
    {
        Slot &slot = m_slots[k];
        slot.state = Slot::State::Composing;
        m_memory += slot.cost;
        auto result = std::make_shared<std::optional<ComposedPicture>>();
        m_pool.start(
            [result,
             picture = slot.picture,
             canvas = m_canvas,
             frameSize = m_frameSize,
             stretch = m_settings.stretchToFrame] {
                *result = composePictureInMemory(picture, canvas, stretch, frameSize);
            },
            [this, k, result] {
                Slot &done = m_slots[k];
                m_memory -= done.cost;
                if (*result) {
                    done.composed = std::make_shared<const ComposedPicture>(std::move(**result));
                    done.state = Slot::State::Composed;
                } else {
                    done.state = Slot::State::Unreadable;
                }
            });
    }

    // The frames of the slots whose pictures are composed, in order. A picture that cannot be
    // read is replaced when its slot comes up, so the replacements are drawn in slot order.
    bool handOutFrames()
    {
        while (m_current < int(m_slots.size())) {
            Slot &slot = m_slots[m_current];
            if (slot.state == Slot::State::Unreadable) {
                const std::optional<QString> next = m_replace(m_current);
                if (!next)
                    return false;
                slot.picture = *next;
                slot.cost = decodingBytes(slot.picture, m_frameSize);
                startComposing(m_current);
                return true;
            }
            if (slot.state != Slot::State::Composed)
                return true;
            if (m_nextStep == 1 && !m_settings.stretchToFrame
                && !writeFileBytes(slot.composed->scaled,
                                   m_settings.dataDir + m_settings.scratchName))
                return false;
            if (m_settings.effect == 0) {
                if (!linkCopies(slot))
                    return false;
            } else {
                while (m_nextStep <= m_steps && !m_nextPictureWaits && fits(m_frameCost)
                       && m_framesInFlight < m_pool.threads() + 2)
                    startEffectFrame(m_current, m_nextStep++);
                if (m_nextStep <= m_steps)
                    return true;
                // The fill shows the last picture without effect, from its file.
                if (m_current == int(m_slots.size()) - 1
                    && !writeFileBytes(slot.composed->bytes, m_settings.tmpFolder + u"Tmp.jpg"_s))
                    return false;
            }
            slot.composed.reset();
            ++m_current;
            m_nextStep = 1;
        }
        return true;
    }

    // Without effect the composed picture takes the place of the previous slot's last copy, and
    // its further frames are links of it.
    bool linkCopies(const Slot &slot)
    {
        int i = m_firstFrame + m_current * m_steps;
        if (!writeFileBytes(slot.composed->bytes, frame(i)))
            return false;
        for (int n = 1; n <= m_steps; ++n) {
            ++i;
            if (!linkFrame(frame(i - 1), frame(i)) || !m_step(i))
                return false;
        }
        return true;
    }

    void startEffectFrame(int k, int n)
    {
        const std::shared_ptr<const ComposedPicture> &source = m_slots[k].composed;
        const EffectFrameRecipe recipe = effectFrameRecipe(
            m_settings.effect,
            n,
            m_plan.framesPerSlot,
            source->image.size(),
            m_canvas.isNull() ? 0.0 : double(m_canvas.height()) / m_canvas.width(),
            m_zoomRect);
        const int index = k * m_steps + n - 1;
        auto written = std::make_shared<bool>(false);
        m_memory += m_frameCost;
        ++m_framesInFlight;
        m_pool.start(
            [written,
             recipe,
             canvas = m_canvas,
             source,
             target = frame(m_firstFrame + index),
             frameSize = m_frameSize] {
                const std::optional<QByteArray> bytes
                    = effectFrameBytes(recipe, canvas, source->image, source->bytes, frameSize);
                *written = bytes && writeFileBytes(*bytes, target);
                if (!*written)
                    QFile::remove(target);
            },
            [this, index, written] {
                m_memory -= m_frameCost;
                --m_framesInFlight;
                m_frames[index] = *written ? Progress::Done : Progress::Failed;
            });
    }

    // Effect frames are reported in order as they come in.
    bool reportFrames()
    {
        while (m_reported < int(m_frames.size()) && m_frames[m_reported] != Progress::Pending) {
            if (m_frames[m_reported] == Progress::Failed)
                return false;
            ++m_reported;
            if (!m_step(m_firstFrame + m_reported))
                return false;
        }
        return true;
    }

    const FrameComposer::Settings &m_settings;
    ZoomRect &m_zoomRect;
    VideoPlan &m_plan;
    const FrameComposer::Replace &m_replace;
    const FrameComposer::Step &m_step;
    const QSize m_frameSize;
    const QImage m_canvas;
    const int m_firstFrame;
    const qint64 m_frameCost;
    int m_steps = 1;
    std::vector<Slot> m_slots;
    std::vector<Progress> m_frames;
    qint64 m_memory = 0; // what the running jobs hold
    int m_framesInFlight = 0;
    bool m_nextPictureWaits = false;
    int m_nextToCompose = 0;
    int m_current = 0; // the slot whose frames are handed out
    int m_nextStep = 1;
    int m_reported = 0;
    // Last: it waits for its running jobs before the state they report to goes.
    JobPool m_pool;
};

} // namespace

ParallelSlots::ParallelSlots(const FrameComposer::Settings &settings,
                             ZoomRect &zoomRect,
                             int threads)
    : m_settings(settings)
    , m_zoomRect(zoomRect)
    , m_threads(std::max(threads, 1))
{ }

bool ParallelSlots::run(VideoPlan &plan,
                        const FrameComposer::Replace &replace,
                        const FrameComposer::Step &step)
{
    return SlotRun(m_settings, m_zoomRect, m_threads, plan, replace, step).run();
}
