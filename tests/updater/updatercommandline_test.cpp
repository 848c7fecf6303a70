#include "updater/updatercommandline.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(UpdaterCommandLine, TextsAnywhereInTheLineChooseTheMode)
{
    struct Case
    {
        QString line;
        UpdaterMode mode;
    } cases[] = {
        { u""_s, UpdaterMode::Update },
        { u"/home/u/Movarin.rar\t1\tMovarin\tT"_s, UpdaterMode::Update },
        { u"close\tMovarin\tTitle"_s, UpdaterMode::CloseWatch },
        { u"/home/u/closed/Movarin.rar\t1\tMovarin\tT"_s, UpdaterMode::CloseWatch },
        { u"/home/u/Close/Movarin.rar\t1"_s, UpdaterMode::Update },
        { u"DoFails\tMovarin.exe"_s, UpdaterMode::KillAndRestart },
        { u"/x/DoFails/close.rar"_s, UpdaterMode::CloseWatch },
        { u"dofails\tMovarin.exe"_s, UpdaterMode::Update },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.line));
        EXPECT_EQ(chooseUpdaterMode(c.line), c.mode);
    }
}

TEST(UpdaterCommandLine, MissingFieldsTakeTheirDefaults)
{
    struct Case
    {
        QString line;
        QString archive;
        bool restart;
        QString program;
        QString title;
    } cases[] = {
        { u"/a.rar"_s, u"/a.rar"_s, false, u".exe"_s, u"哈洛"_s },
        { u"/a.rar\t1"_s, u"/a.rar"_s, true, u".exe"_s, u"哈洛"_s },
        { u"/a.rar\t1\tMovarin"_s, u"/a.rar"_s, true, u"Movarin.exe"_s, u""_s },
        { u"/a.rar\t1\tMovarin\tT\textra"_s, u"/a.rar"_s, true, u"Movarin.exe"_s, u"T"_s },
        { u"/a.rar\t01\tMovarin\tT"_s, u"/a.rar"_s, false, u"Movarin.exe"_s, u"T"_s },
        { u"\t1\tMovarin\tT"_s, u""_s, true, u"Movarin.exe"_s, u"T"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.line));
        const UpdateRequest r = readUpdateRequest(c.line);
        EXPECT_EQ(r.archive, c.archive);
        EXPECT_EQ(r.restart, c.restart);
        EXPECT_EQ(r.restartProgram, c.program);
        EXPECT_EQ(r.restartTitle, c.title);
    }
}

} // namespace
