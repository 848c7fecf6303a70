#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

// Reads an AVI file's RIFF parts and indexes back and checks that every index entry names a
// frame chunk of the stated size, independently of the writer and of ffmpeg (whose reader falls
// back to scanning when an index is wrong). Small files only: the whole file is read.
struct AviStructure
{
    QStringList problems; // empty when the file is consistent
    QList<qint64> partBytes; // of every RIFF part, its 8-byte header included
    quint32 mainHeaderFrames = 0; // avih: frames of the first part
    quint32 streamFrames = 0; // strh dwLength
    quint32 extendedFrames = 0; // dmlh
    quint32 rate = 0; // strh dwRate (dwScale checked to be 1)
    quint32 width = 0;
    quint32 height = 0;
    QByteArray handler; // strh fccHandler
    QList<QByteArray> frames; // the frame data in the order of the OpenDML indexes
    qint64 legacyEntries = 0; // idx1 entries, each checked against the frame at its place
};

namespace avistructure {

inline quint32 u32(const QByteArray &b, qint64 at)
{
    return at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}

inline quint64 u64(const QByteArray &b, qint64 at)
{
    return at + 8 <= b.size() ? qFromLittleEndian<quint64>(b.constData() + at) : 0;
}

inline bool tagAt(const QByteArray &b, qint64 at, const char *tag)
{
    return at >= 0 && at + 4 <= b.size() && b.mid(at, 4) == QByteArray(tag, 4);
}

// The position of the first chunk tagged tag within [from, to), descending into LIST chunks;
// with listType, the position of the type of the first LIST of that type.
inline qint64
find(const QByteArray &b, qint64 from, qint64 to, const char *tag, bool listType = false)
{
    for (qint64 at = from; at + 8 <= to;) {
        if (!listType && tagAt(b, at, tag))
            return at;
        if (listType && tagAt(b, at, "LIST") && tagAt(b, at + 8, tag))
            return at + 8;
        const qint64 size = u32(b, at + 4);
        if (tagAt(b, at, "LIST")) {
            const qint64 inner = find(b, at + 12, at + 8 + size, tag, listType);
            if (inner >= 0)
                return inner;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

} // namespace avistructure

inline AviStructure readAviStructure(const QByteArray &b)
{
    using namespace avistructure;
    AviStructure s;
    const auto problem = [&s](const QString &text) { s.problems.append(text); };

    qint64 firstEnd = 0;
    for (qint64 at = 0; at < b.size();) {
        if (!tagAt(b, at, "RIFF") || !tagAt(b, at + 8, at == 0 ? "AVI " : "AVIX")) {
            problem(QStringLiteral("no RIFF part at %1").arg(at));
            return s;
        }
        const qint64 bytes = 8 + qint64(u32(b, at + 4));
        s.partBytes.append(bytes);
        if (at == 0)
            firstEnd = bytes;
        at += bytes;
        if (at > b.size())
            problem(QStringLiteral("a RIFF part runs past the end of the file"));
    }

    const qint64 avih = find(b, 12, firstEnd, "avih");
    const qint64 strh = find(b, 12, firstEnd, "strh");
    const qint64 strf = find(b, 12, firstEnd, "strf");
    const qint64 indx = find(b, 12, firstEnd, "indx");
    const qint64 dmlh = find(b, 12, firstEnd, "dmlh");
    const qint64 movi = find(b, 12, firstEnd, "movi", true);
    if (avih < 0 || strh < 0 || strf < 0 || indx < 0 || dmlh < 0) {
        problem(QStringLiteral("a header is missing"));
        return s;
    }
    s.mainHeaderFrames = u32(b, avih + 8 + 16);
    s.handler = b.mid(strh + 12, 4);
    if (u32(b, strh + 8 + 20) != 1)
        problem(QStringLiteral("dwScale is not 1"));
    s.rate = u32(b, strh + 8 + 24);
    s.streamFrames = u32(b, strh + 8 + 32);
    s.width = u32(b, strf + 8 + 4);
    s.height = u32(b, strf + 8 + 8);
    if (b.mid(strf + 8 + 16, 4) != "MJPG")
        problem(QStringLiteral("biCompression is not MJPG"));
    s.extendedFrames = u32(b, dmlh + 8);

    // Frame chunk at position at: its tag and the size an index gives for it.
    const auto frameAt = [&](qint64 at, quint32 size, const QString &where) {
        if (!tagAt(b, at, "00dc") || u32(b, at + 4) != size) {
            problem(
                QStringLiteral("%1 does not name a frame chunk of %2 bytes").arg(where).arg(size));
            return QByteArray();
        }
        return b.mid(at + 8, size);
    };

    const quint32 parts = u32(b, indx + 8 + 4);
    if (parts != quint32(s.partBytes.size()))
        problem(QStringLiteral("the super index lists %1 parts of %2")
                    .arg(parts)
                    .arg(s.partBytes.size()));
    quint64 indexedFrames = 0;
    for (quint32 k = 0; k < parts; ++k) {
        const qint64 entry = indx + 8 + 24 + 16 * k;
        const qint64 ix = qint64(u64(b, entry));
        const quint32 duration = u32(b, entry + 12);
        if (!tagAt(b, ix, "ix00") || 8 + u32(b, ix + 4) != u32(b, entry + 8)) {
            problem(QStringLiteral("super index entry %1 does not name its standard index").arg(k));
            continue;
        }
        const quint32 count = u32(b, ix + 8 + 4);
        if (count != duration)
            problem(
                QStringLiteral("part %1: %2 entries, duration %3").arg(k).arg(count).arg(duration));
        const qint64 base = qint64(u64(b, ix + 8 + 12));
        for (quint32 e = 0; e < count; ++e) {
            const qint64 item = ix + 8 + 24 + 8 * e;
            const quint32 size = u32(b, item + 4);
            if (size & 0x80000000u)
                problem(QStringLiteral("a frame is not marked as a key frame"));
            s.frames.append(frameAt(base + u32(b, item) - 8,
                                    size & 0x7FFFFFFFu,
                                    QStringLiteral("part %1 entry %2").arg(k).arg(e)));
        }
        indexedFrames += count;
    }
    if (indexedFrames != s.extendedFrames || indexedFrames != s.streamFrames)
        problem(QStringLiteral("indexes hold %1 frames, dmlh %2, strh %3")
                    .arg(indexedFrames)
                    .arg(s.extendedFrames)
                    .arg(s.streamFrames));

    const qint64 idx1 = find(b, 12, firstEnd, "idx1");
    if (idx1 < 0 || movi < 0) {
        problem(QStringLiteral("movi or idx1 is missing in the first part"));
        return s;
    }
    s.legacyEntries = u32(b, idx1 + 4) / 16;
    if (s.legacyEntries != s.mainHeaderFrames)
        problem(QStringLiteral("idx1 holds %1 entries, avih %2")
                    .arg(s.legacyEntries)
                    .arg(s.mainHeaderFrames));
    for (qint64 e = 0; e < s.legacyEntries; ++e) {
        const qint64 item = idx1 + 8 + 16 * e;
        if (!tagAt(b, item, "00dc") || (u32(b, item + 4) & 0x10) == 0)
            problem(QStringLiteral("idx1 entry %1 is not a key frame of 00dc").arg(e));
        const QByteArray data = frameAt(
            movi + u32(b, item + 8), u32(b, item + 12), QStringLiteral("idx1 entry %1").arg(e));
        if (e < s.frames.size() && data != s.frames.at(e))
            problem(
                QStringLiteral("idx1 entry %1 names another frame than the standard index").arg(e));
    }
    return s;
}
