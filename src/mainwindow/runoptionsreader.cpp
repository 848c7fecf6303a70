#include "runoptionsreader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "platform/numbertext.h"
#include "mainwindow/filelist.h"
#include "mainwindow/fmovarincontrols.h"

namespace {

// A box's number read as a whole number; 0 when it holds none.
int boxNumber(const QString &text)
{
    return static_cast<int>(wholeNumber(text).value_or(0));
}

QStringList entries(const QListWidget *list)
{
    QStringList names;
    names.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

} // namespace

RunOptions readRunOptions(const FMovarinControls &c, const SourceFolders &folders)
{
    RunOptions o;
    o.picDir = folders.picDir;
    o.mustDir = folders.mustDir;
    o.audioDir = folders.audioDir;
    o.outputDir = c.LOutDir->text();
    o.picturesPerVideo = boxNumber(c.TNum1->text());
    o.requiredPosition = boxNumber(c.LPos->text());
    o.outputSize = c.CmbSize->currentText();
    o.outputType = c.CmbType->currentText();
    o.outputTypeIndex = c.CmbType->currentIndex();
    o.effect = c.CmbEff->currentIndex();
    o.compress = c.ChComp->isChecked();
    o.stretchToFrame = c.ChZoom->isChecked();
    o.noRepeats = c.ChNoDuplicate->isChecked();
    o.mute = c.ChMute->isChecked();
    o.onePerPicture = c.ChOne->isChecked();
    o.nameAfterAudio = c.ChNameAudio->isChecked();
    o.merge = c.ChAddToVideos->isChecked();
    o.mergeAtEnd = c.ChToEnd->isChecked();
    o.mergeAtBothEnds = c.ChHeadEnd->isChecked();
    o.renewTail = c.ChUpdate->isChecked();
    o.clipSecondsText = c.TTime->text();
    o.limitRun = c.ChMax->isChecked();
    o.runLimitText = c.TMax->text();
    o.useWorkers = c.ChMul->isChecked();
    o.workerCount = boxNumber(c.LMul->text());
    o.shutDownAfter = c.ChShut->isChecked();
    return o;
}

RunLists readRunLists(const FMovarinControls &c)
{
    RunLists l;
    l.pictures = entries(c.ListM);
    l.required = entries(c.ListN);
    l.audio = entries(c.ListA);
    l.pictureFiles = c.File1->names();
    l.requiredFiles = c.File2->names();
    l.audioFiles = c.File3->names();
    l.mainVideos = entries(c.List1);
    return l;
}
