#pragma once

#include <functional>
#include <set>
#include <utility>

#include <QStringList>

#include "platform/pump.h"
#include "pipeline/run/effectsteps.h"
#include "pipeline/run/runhost.h"

// A window stand-in for the run: plain values instead of controls. onPump runs inside every
// pump, where the window would handle a click or a close.
class TestRunHost : public RunHost
{
public:
    RunOptions options;
    RunLists lists;
    RunEnvironment environment;
    std::set<std::pair<PickList, int>> marks;
    int marksEverSet = 0;
    QStringList statuses;
    bool stop = false;
    int made = 0;
    bool clockRunning = false;
    bool locked = false;
    bool stopVisible = false;
    bool compressCleared = false;
    QList<bool> lockChanges;
    ZoomRect rect;
    std::function<void()> onPump;

    RunOptions runOptions() const override { return options; }
    RunLists runLists() const override { return lists; }
    RunEnvironment runEnvironment() const override { return environment; }
    void setListMark(PickList list, int position, bool marked) override
    {
        if (marked) {
            marks.insert({ list, position });
            ++marksEverSet;
        } else {
            marks.erase({ list, position });
        }
    }
    void setStatus(const QString &text) override
    {
        if (statuses.isEmpty() || statuses.last() != text)
            statuses.append(text);
    }
    void pumpEvents() override
    {
        ::pumpEvents();
        if (onPump)
            onPump();
    }
    bool stopRequested() const override { return stop; }
    void setStopRequested(bool requested) override { stop = requested; }
    int videosMade() const override { return made; }
    void setVideosMade(int count) override { made = count; }
    void setClockRunning(bool running) override { clockRunning = running; }
    void setRunLocked(bool lock) override
    {
        locked = lock;
        lockChanges.append(lock);
    }
    void setStopVisible(bool visible) override { stopVisible = visible; }
    void setOutputSize(const QString &size) override { options.outputSize = size; }
    void clearCompress() override
    {
        options.compress = false;
        compressCleared = true;
    }
    ZoomRect &zoomRect() override { return rect; }
};
