// The sinks through which the page (page.h) takes what the other renderers
// write: escaped for where it stands in the markup, or packed.
#ifndef D88INFO_PAGE_SINKS_H
#define D88INFO_PAGE_SINKS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "html_text.h"
#include "sink.h"

// Writes what it takes into page, escaped for where (html_text.h).
class EscapingSink final : public Sink {
public:
    EscapingSink(Sink& page, HtmlText where) : page(page), where(where) {}
    int error() const override { return page.error(); }

private:
    void take(const char* data, size_t size) override;

    Sink& page;
    HtmlText where;
};

// Writes what it takes into page packed: compressed in the raw deflate
// format (RFC 1951) by zlib at its fastest level, which a browser's
// DecompressionStream("deflate-raw") and zlib with -15 window bits undo, and
// written as base64 text. finish ends the stream and writes its last text.
class PackingSink final : public Sink {
public:
    explicit PackingSink(Sink& page);
    ~PackingSink() override;

    // Ends the stream: 0, or zlib's failure as an error number.
    int finish();
    int error() const override { return failure != 0 ? failure : page.error(); }

private:
    void take(const char* data, size_t size) override;
    // Deflates the bytes gathered, or size bytes of data, with flush (zlib's
    // Z_NO_FLUSH or Z_FINISH).
    void deflate_pending(int flush);
    void deflate_bytes(const char* data, size_t size, int flush);
    // Deflates what zlib was given with flush; base64 of the output to page.
    void deflate_into_page(int flush);
    void encode(const uint8_t* bytes, size_t size, bool last);

    struct Stream;
    Sink& page;
    std::unique_ptr<Stream> stream;
    int failure = 0;
    uint8_t carry[3] = {}; // bytes of a base64 group of three, until it is whole
    size_t carried = 0;
};

// A run of a container's bytes that a page carries: size bytes at data,
// which the container holds from offset on.
struct BytesView {
    int64_t offset = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Writes the bytes of spans into page as one element, which the page's
// script reads (hexdump.js, D88Page.bytesOf):
//
//   <script type="application/octet-stream" class="d88info-bytes"
//   data-spans="OFFSET+SIZE ..." data-encoding="deflate-raw base64"
//   ATTRIBUTES>"BASE64"</script>
//
// the bytes of the spans one after another, packed as a PackingSink packs,
// in a JSON string; attributes (say data-container=0) stand as they are. 0,
// or zlib's failure as an error number.
int write_bytes_element(Sink& page, const char* attributes, const std::vector<BytesView>& spans);

#endif
