#include "workercommandline.h"

#include <limits>
#include <optional>

#include <QStringList>

#include "platform/numbertext.h"
#include "imaging/picturereader.h"
#include "pipeline/run/runoptions.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int FIELD_COUNT = 16;
constexpr qint64 INT16_LOW = std::numeric_limits<qint16>::min();
constexpr qint64 INT16_HIGH = std::numeric_limits<qint16>::max();
constexpr qint64 INT32_LOW = std::numeric_limits<qint32>::min();
constexpr qint64 INT32_HIGH = std::numeric_limits<qint32>::max();

enum class FieldKind {
    Whole, // a decimal number, rounded half to even, stored as int
    LeadingNumber, // the number the text begins with (0 when none), rounded, stored as int
    WholeText, // kept as text, but must read as a whole number when the video reads it
    FrameSize, // kept as text, but must read as a frame size the video can make
    Folder, // not empty; ends with "/", which is added where it is missing
};

struct FieldDef
{
    const char *name;
    FieldKind kind;
    qint64 min;
    qint64 max;
    int WorkerCommandLine::*number;
    QString WorkerCommandLine::*text;
};

using W = WorkerCommandLine;
const FieldDef FIELDS[FIELD_COUNT] = {
    { "WorkerNo", FieldKind::Whole, INT16_LOW, INT16_HIGH, &W::workerNo, nullptr },
    { "StartIndex", FieldKind::Whole, INT32_LOW, INT32_HIGH, &W::startIndex, nullptr },
    { "ShareCount", FieldKind::Whole, INT32_LOW, INT32_HIGH, &W::shareCount, nullptr },
    { "LimitRun", FieldKind::LeadingNumber, 0, 2, &W::limitRun, nullptr },
    { "PicturesPerVideo",
      FieldKind::WholeText,
      INT16_LOW,
      INT16_HIGH,
      nullptr,
      &W::picturesPerVideo },
    { "RequiredPosition",
      FieldKind::WholeText,
      INT16_LOW,
      INT16_HIGH,
      nullptr,
      &W::requiredPosition },
    { "Compress", FieldKind::Whole, 0, 2, &W::compress, nullptr },
    { "OutputType", FieldKind::Whole, -1, 2, &W::outputTypeIndex, nullptr },
    { "OutputSize", FieldKind::FrameSize, 0, 0, nullptr, &W::outputSize },
    { "PicDir", FieldKind::Folder, 0, 0, nullptr, &W::picDir },
    { "MustDir", FieldKind::Folder, 0, 0, nullptr, &W::mustDir },
    { "AudioDir", FieldKind::Folder, 0, 0, nullptr, &W::audioDir },
    { "TmpRoot", FieldKind::Folder, 0, 0, nullptr, &W::tmpRoot },
    { "OutputDir", FieldKind::Folder, 0, 0, nullptr, &W::outputDir },
    { "DataDir", FieldKind::Folder, 0, 0, nullptr, &W::dataDir },
    { "NameAfterAudio", FieldKind::Whole, 0, 2, &W::nameAfterAudio, nullptr },
};

const QString OUTPUT_TYPES[] = { u"mp4"_s, u"avi"_s, u"flv"_s };

Error fieldError(int index, const FieldDef &def, const QString &value, const QString &problem)
{
    return Error { ErrorKind::InvalidInput,
                   u"第%1个字段（%2）“%3”：%4"_s.arg(index).arg(
                       QString::fromLatin1(def.name), value, problem) };
}

} // namespace

QString WorkerCommandLine::outputType() const
{
    return outputTypeIndex >= 0 && outputTypeIndex <= 2 ? OUTPUT_TYPES[outputTypeIndex] : QString();
}

int WorkerCommandLine::pictureCount() const
{
    return static_cast<int>(wholeNumber(picturesPerVideo).value_or(0));
}

int WorkerCommandLine::requiredSlot() const
{
    return static_cast<int>(wholeNumber(requiredPosition).value_or(0));
}

QString WorkerCommandLine::toString() const
{
    QStringList fields;
    for (const FieldDef &def : FIELDS)
        fields << (def.number ? QString::number(this->*def.number) : this->*def.text);
    return fields.join(u'\t');
}

Result<WorkerCommandLine> WorkerCommandLine::parse(const QString &line)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() < FIELD_COUNT)
        return Error { ErrorKind::InvalidInput,
                       u"命令行有%1个字段，需要%2个"_s.arg(fields.size()).arg(FIELD_COUNT) };

    WorkerCommandLine result;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const FieldDef &def = FIELDS[i];
        const QString &value = fields.at(i);
        if (def.kind == FieldKind::Folder) {
            // Joined with file names directly: without its "/" a folder would put "dataTmp1.jpg"
            // and the videos beside itself.
            if (value.isEmpty())
                return fieldError(i, def, value, u"没有文件夹"_s);
            result.*def.text = value.endsWith(u'/') ? value : value + u'/';
            continue;
        }
        if (def.kind == FieldKind::FrameSize) {
            if (!frameSizeOf(value))
                return fieldError(i, def, value, u"不是边长1..%1的视频尺寸"_s.arg(MAX_FRAME_SIDE));
            result.*def.text = value;
            continue;
        }
        const std::optional<qint64> number
            = def.kind == FieldKind::LeadingNumber ? leadingWholeNumber(value) : wholeNumber(value);
        if (!number)
            return fieldError(i, def, value, u"不是数字"_s);
        if (*number < def.min || *number > def.max)
            return fieldError(i, def, value, u"超出%1..%2"_s.arg(def.min).arg(def.max));
        if (def.kind == FieldKind::WholeText)
            result.*def.text = value;
        else
            result.*def.number = static_cast<int>(*number);
    }
    return result;
}

WorkerShare workerShare(int runLimit, int workerCount, int workerNo)
{
    const int per = workerCount > 0 ? runLimit / workerCount : 0;
    const int start = (workerNo - 1) * per;
    return { start, workerNo == workerCount ? runLimit - start : per };
}

WorkerCommandLine
workerCommandLine(const RunOptions &options, const RunEnvironment &environment, int workerNo)
{
    const WorkerShare share = workerShare(options.runLimit(), options.workerCount, workerNo);
    WorkerCommandLine line;
    line.workerNo = workerNo;
    line.startIndex = share.startIndex;
    line.shareCount = share.shareCount;
    line.limitRun = options.limitRun ? 1 : 0;
    line.picturesPerVideo = QString::number(options.picturesPerVideo);
    line.requiredPosition = QString::number(options.requiredPosition);
    line.compress = options.compress ? 1 : 0;
    line.outputTypeIndex = options.outputTypeIndex;
    line.outputSize = options.outputSize;
    line.picDir = options.picDir;
    line.mustDir = options.mustDir;
    line.audioDir = options.audioDir;
    line.tmpRoot = environment.tmpRoot;
    line.outputDir = options.outputDir;
    line.dataDir = environment.dataDir;
    line.nameAfterAudio = options.nameAfterAudio ? 1 : 0;
    return line;
}
