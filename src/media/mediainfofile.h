#pragma once

#include <memory>

#include <QString>

// One media file read by the MediaInfo library. The handle lives as long as the object.
class MediaInfoFile
{
public:
    enum class Stream { General, Video, Audio };

    // Reads the file through Qt and hands its bytes to the library, so that names which the C
    // locale cannot encode (Chinese characters under LANG=C) are read as well. False when the
    // file cannot be opened or is no regular file (a FIFO or a device would hold or feed the
    // reader for ever); a file the library does not recognise opens without streams.
    // wholeFile reads every byte instead of the library's sample, for formats that state no
    // length (raw AAC) and whose length it can only count.
    bool open(const QString &path, bool wholeFile = false);

    int count(Stream stream) const;
    // The field's plain value (milliseconds, pixels, bit/s, bytes); empty when absent.
    QString field(Stream stream, int index, const QString &name) const;

private:
    struct HandleDeleter
    {
        void operator()(void *handle) const;
    };
    std::unique_ptr<void, HandleDeleter> m_handle;
};
