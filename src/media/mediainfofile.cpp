#include "mediainfofile.h"

#include "platform/sourcefile.h"
#include "media/widestring.h"

#include <cstddef> // MediaInfoDLL_Static.h uses size_t without including it
#include <MediaInfoDLL/MediaInfoDLL_Static.h>

namespace {

constexpr qint64 chunkSize = 256 * 1024;
constexpr size_t finishedBit = 0x08; // of MediaInfo_Open_Buffer_Continue's result
// The library's own sampling: enough of a file to read what its header states.
constexpr const wchar_t *DEFAULT_PARSE_SPEED = L"0.5";

MediaInfo_stream_C streamKind(MediaInfoFile::Stream stream)
{
    switch (stream) {
    case MediaInfoFile::Stream::Video:
        return MediaInfo_Stream_Video;
    case MediaInfoFile::Stream::Audio:
        return MediaInfo_Stream_Audio;
    case MediaInfoFile::Stream::General:
        break;
    }
    return MediaInfo_Stream_General;
}

} // namespace

void MediaInfoFile::HandleDeleter::operator()(void *handle) const
{
    MediaInfo_Close(handle);
    MediaInfo_Delete(handle);
}

bool MediaInfoFile::open(const QString &path, bool wholeFile)
{
    const std::unique_ptr<QFile> source = openSourceFile(path).value_or(nullptr);
    if (!source)
        return false;
    QFile &file = *source;
    m_handle.reset(MediaInfo_New());
    void *handle = m_handle.get();
    // The library keeps this option for every handle that follows: set it back afterwards.
    if (wholeFile)
        MediaInfo_Option(handle, L"ParseSpeed", L"1");
    const qint64 size = file.size();
    MediaInfo_Open_Buffer_Init(handle, size, 0);
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read <= 0)
            break;
        const size_t status = MediaInfo_Open_Buffer_Continue(
            handle, reinterpret_cast<MediaInfo_int8u *>(buffer.data()), size_t(read));
        if (status & finishedBit)
            break;
        // The library may ask for another place of the file (an index or tags at the end).
        const MediaInfo_int64u wanted = MediaInfo_Open_Buffer_Continue_GoTo_Get(handle);
        if (wanted != MediaInfo_int64u(-1)) {
            if (!file.seek(qint64(wanted)))
                break;
            MediaInfo_Open_Buffer_Init(handle, size, wanted);
        }
    }
    MediaInfo_Open_Buffer_Finalize(handle);
    if (wholeFile)
        MediaInfo_Option(handle, L"ParseSpeed", DEFAULT_PARSE_SPEED);
    return true;
}

int MediaInfoFile::count(Stream stream) const
{
    if (!m_handle)
        return 0;
    return int(MediaInfo_Count_Get(m_handle.get(), streamKind(stream), size_t(-1)));
}

QString MediaInfoFile::field(Stream stream, int index, const QString &name) const
{
    if (!m_handle || index < 0)
        return {};
    return StringFromWidePointer(MediaInfo_Get(m_handle.get(),
                                               streamKind(stream),
                                               size_t(index),
                                               name.toStdWString().c_str(),
                                               MediaInfo_Info_Text,
                                               MediaInfo_Info_Name));
}
