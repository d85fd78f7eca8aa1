/*
 * Buffers XML text and writes it either to a target file, which takes its final name only on
 * commit, or to a temporary spill. A spill can hold marks where running numbers belong;
 * copyNumbered carries its bytes to another output and puts the numbers in. Text may be composed
 * before open, because flush leaves it in the buffer until then. A failed write is remembered:
 * later flushes and commit fail too, and errorString tells a full disk from other causes.
 */
#include "jpkxml/XmlJoinOutput.h"

#include "common/SystemErrorText.h"
#include "common/TargetFile.h"
#include "common/XmlEscape.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>

TXmlJoinOutput::TXmlJoinOutput(const QString &path, const QString &spillFolder) {
    if (path.isEmpty())
        file_ = std::make_unique<QTemporaryFile>(
            (spillFolder.isEmpty() ? QDir::tempPath() : QDir(spillFolder).absolutePath()) +
            QStringLiteral("/taliron-join-XXXXXX"));
    else
        file_ = std::make_unique<QSaveFile>(path);
    buf_.reserve(kFlushAt + 4096);
}

TXmlJoinOutput::~TXmlJoinOutput() = default;

bool TXmlJoinOutput::open() {
    if (auto *t = qobject_cast<QTemporaryFile *>(file_.get()))
        return t->open();
    // The target is vetted before it is opened; a spill has returned above and skips this.
    refusal_ = TTargetFile::refusal(file_->fileName());
    return refusal_.isEmpty() && file_->open(QIODevice::WriteOnly);
}

QString TXmlJoinOutput::errorString() const {
    if (!refusal_.isEmpty())
        return refusal_;
    if (noSpace_)
        return QStringLiteral("Brak miejsca na dysku w folderze \"%1\".")
            .arg(QDir::toNativeSeparators(QFileInfo(file_->fileName()).absolutePath()));
    return TSystemErrorText::of(*file_);
}

// Reads errno, so it must run right after the failing call. The callers zero errno first, or a
// leftover ENOSPC would blame the disk.
void TXmlJoinOutput::fail() {
    failed_ = true;
    noSpace_ = noSpace_ || errno == ENOSPC || errno == EDQUOT;
}

// Only the value is escaped; name goes out as it is and must already be a valid element name.
void TXmlJoinOutput::escapedElement(int indent, std::string_view name, std::string_view value) {
    tabs(indent);
    buf_ += '<';
    buf_ += name;
    buf_ += '>';
    XmlEscape::append(buf_, value, XmlEscape::Context::Text);
    buf_ += "</";
    buf_ += name;
    buf_ += '>';
    endLine();
}

bool TXmlJoinOutput::flush() {
    if (failed_)
        return false;
    if (!file_->isOpen())
        return true; // the header is composed before the target is opened
    // Through the device's own buffer to the system, so that a full disk
    // shows here and not as a short file reported whole.
    errno = 0;
    if (!buf_.empty()) {
        if (file_->write(buf_.data(), qint64(buf_.size())) != qint64(buf_.size()))
            fail();
        written_ += qint64(buf_.size());
    }
    if (!failed_ && !file_->flush())
        fail();
    buf_.clear();
    return !failed_;
}

bool TXmlJoinOutput::commit() {
    auto *save = qobject_cast<QSaveFile *>(file_.get());
    // A spill is flushed but still gives false, as it has no final name to take.
    if (!flush() || !save)
        return false;
    errno = 0;
    if (!save->commit())
        fail();
    return !failed_;
}

qint64 TXmlJoinOutput::size() const {
    return written_ + qint64(buf_.size());
}

bool TXmlJoinOutput::appendTo(TXmlJoinOutput &out) {
    long long unused = 0;
    return copyNumbered(out, unused, {});
}

// The bytes of a spill before upTo, already copied, leave the file: its
// pages are free again at once (at a gigabyte the merge's system time
// otherwise grows faster than its size). Where the file system cannot
// punch holes the spill keeps them until it is removed.
void TXmlJoinOutput::release(qint64 upTo) {
    constexpr qint64 kStep = 4 << 20;
    // Holes are punched in steps of at least 4 MiB to keep system calls few: after 3 MiB nothing
    // happens, after 5 MiB all five go.
    if (upTo - released_ < kStep || qobject_cast<QTemporaryFile *>(file_.get()) == nullptr)
        return;
#ifdef FALLOC_FL_PUNCH_HOLE
    // Keeping the size leaves offsets as they were, so reading goes on undisturbed. On failure
    // released_ stays put and the next call tries the longer range.
    if (::fallocate(file_->handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, released_,
                    upTo - released_) == 0)
        released_ = upTo;
#endif
}

bool TXmlJoinOutput::copyNumbered(TXmlJoinOutput &out, long long &number,
                                  const std::function<void(qint64)> &progress, bool keep) {
    if (moved_)
        return false; // its bytes are gone
    // Set before any byte moves, so a copy that fails midway cannot be restarted from a spill with
    // holes. With keep the file stays whole and can be copied again.
    moved_ = !keep;
    if (!flush() || !out.flush() || !file_->seek(0))
        return false;
    std::string chunk(kFlushAt, '\0');
    qint64 done = 0;
    for (;;) {
        const qint64 got = file_->read(chunk.data(), qint64(chunk.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const char *p = chunk.data();
        const char *end = p + got;
        while (p < end) {
            // The mark is a single byte, so a chunk border cannot split it.
            const void *mark = std::memchr(p, kNumberMark, size_t(end - p));
            const char *stop = mark ? static_cast<const char *>(mark) : end;
            out.buf_.append(p, size_t(stop - p));
            if (mark) {
                char digits[24];
                // The counter is the caller's and runs on across spills: three marks from 5 write
                // 5, 6 and 7 and leave 8.
                const auto r = std::to_chars(digits, digits + sizeof digits, number++);
                out.buf_.append(digits, size_t(r.ptr - digits));
                ++stop;
            }
            p = stop;
        }
        if (out.buf_.size() >= kFlushAt && !out.flush())
            return false;
        // Progress counts bytes read from this file, not the bytes written with numbers filled in.
        done += got;
        if (!keep)
            release(done);
        if (progress)
            progress(done);
    }
    return file_->error() == QFileDevice::NoError && out.flush();
}
