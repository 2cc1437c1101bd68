#include "sink.h"

#include "platform.h"

#include <cerrno>
#include <cstring>

void Sink::text(const char* text)
{
    write(text, std::strlen(text));
}

void Sink::number(int64_t value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    // From the last digit; the magnitude taken unsigned, so that the
    // smallest value has one too.
    uint64_t left = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--at = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left != 0);
    if (value < 0) {
        *--at = '-';
    }
    write(at, static_cast<size_t>(end - at));
}

void Sink::format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // va_start above sets args; clang-tidy 14's analyzer loses that when it
    // checks several files in one run, and only then.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    take_format(format, args);
    va_end(args);
}

void Sink::take_format(const char* format, va_list args)
{
    // Most pieces are a line or less; a longer one is formatted again into
    // room of its size.
    char piece[512];
    va_list again;
    va_copy(again, args);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): args comes set from format's va_start
    const int length = std::vsnprintf(piece, sizeof piece, format, args);
    if (length > 0 && static_cast<size_t>(length) < sizeof piece) {
        take(piece, static_cast<size_t>(length));
    } else if (length > 0) {
        std::string whole(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(whole.data(), whole.size(), format, again);
        take(whole.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

int FileSink::flush()
{
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        return platform::write_error(errno);
    }
    return 0;
}

int FileSink::error() const
{
    return std::ferror(file) != 0 ? platform::write_error(0) : 0;
}

void FileSink::take(const char* data, size_t size)
{
    std::fwrite(data, 1, size, file);
}

void FileSink::take_format(const char* format, va_list args)
{
    std::vfprintf(file, format, args);
}

HoldingSink::~HoldingSink()
{
    if (spill != nullptr) {
        std::fclose(spill);
    }
}

void HoldingSink::take(const char* data, size_t size)
{
    if (!spill_tried && held.size() + size > kInMemory) {
        // Where no temporary file can be had, memory holds it all.
        spill_tried = true;
        spill = std::tmpfile();
        if (spill != nullptr && std::fwrite(held.data(), 1, held.size(), spill) == held.size()) {
            held = std::string();
        } else if (spill != nullptr) {
            std::fclose(spill);
            spill = nullptr;
        }
    }
    if (spill == nullptr) {
        held.append(data, size);
    } else if (std::fwrite(data, 1, size, spill) != size && failure == 0) {
        failure = errno != 0 ? errno : EIO;
    }
}

int HoldingSink::pass_to(Sink& out)
{
    if (spill == nullptr) {
        out.write(held.data(), held.size());
        held = std::string();
        return failure;
    }
    if (std::fflush(spill) != 0 || std::fseek(spill, 0, SEEK_SET) != 0) {
        failure = failure != 0 ? failure : (errno != 0 ? errno : EIO);
    }
    std::string piece(size_t{1} << 16, '\0');
    size_t got = 0;
    while (failure == 0 && (got = std::fread(piece.data(), 1, piece.size(), spill)) > 0) {
        out.write(piece.data(), got);
    }
    if (std::ferror(spill) != 0 && failure == 0) {
        failure = EIO;
    }
    std::fclose(spill);
    spill = nullptr;
    return failure;
}
