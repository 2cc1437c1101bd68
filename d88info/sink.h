// Where d88info's renderers write: a sink takes bytes and keeps the first
// error of taking them. FileSink writes to a stream (standard output), and
// StringSink keeps the bytes in memory; the page's own sinks (page_sinks.h)
// escape or pack what passes through them on its way to another sink. So a
// renderer writes the same bytes wherever its output is to go.
#ifndef D88INFO_SINK_H
#define D88INFO_SINK_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__MINGW_PRINTF_FORMAT)
#define D88INFO_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define D88INFO_PRINTF_FORMAT printf
#endif

class Sink {
public:
    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    virtual ~Sink() = default;

    // Takes size bytes of data.
    void write(const char* data, size_t size)
    {
        if (size > 0) {
            take(data, size);
        }
    }
    void write(const uint8_t* data, size_t size) { write(reinterpret_cast<const char*>(data), size); }
    void put(char byte) { take(&byte, 1); }
    // Takes the bytes of a NUL-terminated text.
    void text(const char* text);
    // Takes a number in decimal, as %lld writes it.
    void number(int64_t value);
    // Takes the text that printf makes of format and what follows it.
    void format(const char* format, ...) __attribute__((format(D88INFO_PRINTF_FORMAT, 2, 3)));

    // The first error number of taking bytes, or 0.
    virtual int error() const { return 0; }

protected:
    virtual void take(const char* data, size_t size) = 0;
    // printf into the sink; a sink over a stream lets the C library do it.
    virtual void take_format(const char* format, va_list args);
};

// A sink over a stream that the caller opened and closes.
class FileSink final : public Sink {
public:
    explicit FileSink(FILE* file) : file(file) {}
    // Flushes the stream: 0, or the error number of its first failure.
    int flush();
    int error() const override;

private:
    void take(const char* data, size_t size) override;
    void take_format(const char* format, va_list args) override;

    FILE* file;
};

// A sink that keeps what it takes.
class StringSink final : public Sink {
public:
    const std::string& bytes() const { return kept; }

private:
    void take(const char* data, size_t size) override { kept.append(data, size); }

    std::string kept;
};

// A sink that holds what it takes until it is passed on, so that what is
// written first can follow what is written later: in memory, and past
// kInMemory bytes in a temporary file (where the system gives one), so that
// what it holds need not fit in memory.
class HoldingSink final : public Sink {
public:
    HoldingSink() = default;
    ~HoldingSink() override;

    // Writes all it holds into out and lets it go: 0, or the error number
    // of a failure to hold or read back.
    int pass_to(Sink& out);
    int error() const override { return failure; }

    static constexpr size_t kInMemory = size_t{32} << 20;

private:
    void take(const char* data, size_t size) override;

    std::string held;
    FILE* spill = nullptr; // the temporary file, once memory holds kInMemory bytes
    bool spill_tried = false;
    int failure = 0;
};

#endif
