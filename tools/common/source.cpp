/*
 * Loads input files into memory, unpacking them by file extension, and supplies the text tools
 * that the readers share: lines, fields, numbers and UTF-8. A reader calls read_source, puts a
 * LineReader over the result and cuts up the views it hands out, which point into the loaded bytes
 * and so need the SourceFile to stay alive and unchanged. Errors in the input end the process
 * through fail_at, while the small parsers report failure by their return value and leave the
 * message to the caller.
 */
#include "tools/common/source.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace tools {

namespace {

struct ProgramName {
    std::string name = "builder";
};

ProgramName& program() {
    // Set once at start-up, before any message; read only afterwards.
    static ProgramName p;
    return p;
}

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool gunzip(const std::string& in, std::string& out) {
    z_stream z{};
    // 15 asks for the largest window; adding 32 makes zlib accept a gzip or a zlib header by
    // itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::vector<char> buf(1 << 16);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return false;
        }
        out.append(buf.data(), buf.size() - z.avail_out);
        // Input used up with room left in the buffer means that no more output is waiting, yet the
        // end of the stream was not reached. A full buffer may still have output behind it, so
        // that case goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            return false;  // truncated
        }
    }
    inflateEnd(&z);
    return true;
}

bool bunzip(const std::string& in, std::string& out) {
    bz_stream b{};
    // The zeros select no progress messages and the faster decompression method, which takes more
    // memory.
    if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) return false;
    b.next_in = const_cast<char*>(in.data());
    b.avail_in = static_cast<unsigned>(in.size());
    std::vector<char> buf(1 << 18);
    int rc = BZ_OK;
    while (rc != BZ_STREAM_END) {
        b.next_out = buf.data();
        b.avail_out = static_cast<unsigned>(buf.size());
        rc = BZ2_bzDecompress(&b);
        if (rc != BZ_OK && rc != BZ_STREAM_END) {
            BZ2_bzDecompressEnd(&b);
            return false;
        }
        out.append(buf.data(), buf.size() - b.avail_out);
        // The same test as in gunzip: only a buffer that was not filled proves that the data
        // stopped short.
        if (rc == BZ_OK && b.avail_in == 0 && b.avail_out != 0) {
            BZ2_bzDecompressEnd(&b);
            return false;  // truncated
        }
    }
    BZ2_bzDecompressEnd(&b);
    return true;
}

}  // namespace

void set_program_name(const char* argv0) {
    std::string s = argv0 ? argv0 : "builder";
    auto slash = s.find_last_of('/');
    // "/usr/bin/hx" becomes "hx"; a name without a slash stays whole.
    program().name = slash == std::string::npos ? s : s.substr(slash + 1);
}

void fail_at(const std::string& file, std::size_t line, const std::string& message) {
    std::cerr << program().name << ": " << file;
    // Lines count from 1, so 0 is free to mean that the message concerns the whole file.
    if (line) std::cerr << ":" << line;
    std::cerr << ": " << message << "\n";
    std::exit(1);
}

void fail(const std::string& message) {
    std::cerr << program().name << ": " << message << "\n";
    std::exit(1);
}

SourceFile read_source(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_at(path, 0, "cannot open the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    // The test is on the input stream: copying an empty file sets the fail state of ss, and an
    // empty file is no read error.
    if (in.bad()) fail_at(path, 0, "cannot read the file");
    SourceFile f{path, ss.str()};
    if (ends_with(path, ".bz2")) {
        std::string out;
        if (!bunzip(f.bytes, out)) fail_at(path, 0, "not a complete bzip2 file");
        f.bytes = std::move(out);
    } else if (ends_with(path, ".gz")) {
        std::string out;
        if (!gunzip(f.bytes, out)) fail_at(path, 0, "not a complete gzip file");
        f.bytes = std::move(out);
    }
    return f;
}

bool LineReader::next(std::string_view& line) {
    const std::string& b = source_.bytes;
    if (pos_ >= b.size()) return false;
    std::size_t end = b.find('\n', pos_);
    std::size_t stop = end == std::string::npos ? b.size() : end;
    std::size_t len = stop - pos_;
    // Only one CR directly before the line end goes; others stay in the line.
    if (len > 0 && b[pos_ + len - 1] == '\r') --len;
    line = std::string_view(b).substr(pos_, len);
    // Steps over the LF. In "ab\r\ncd" the first call gives "ab" and moves to 4, the second gives
    // "cd" and moves to 6, the end; an LF at the very end adds no empty line.
    pos_ = end == std::string::npos ? b.size() : end + 1;
    ++line_;
    return true;
}

void LineReader::fail(const std::string& message) const { fail_at(source_.path, line_, message); }

// Empty fields count, so "a\t\tb" gives three and an empty string gives one. Once max_out fields
// are stored the rest of the text is dropped; a caller that must notice extra fields passes room
// for one more than it allows.
std::size_t split(std::string_view s, char sep, std::string_view* out, std::size_t max_out) {
    std::size_t n = 0;
    std::size_t start = 0;
    while (n < max_out) {
        std::size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            out[n++] = s.substr(start);
            break;
        }
        out[n++] = s.substr(start, p - start);
        start = p + 1;
    }
    return n;
}

bool parse_number(std::string_view s, unsigned long& value) {
    if (s.empty()) return false;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    unsigned long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        if (d >= base) return false;
        // Limits the result to 32 bits whatever the size of unsigned long, testing before the
        // multiplication. With v = 429496729 a further digit 5 passes (4294967295), but 6 lowers
        // the bound to 429496728 and is refused.
        if (v > (0xFFFFFFFFul - static_cast<unsigned long>(d)) / static_cast<unsigned long>(base))
            return false;
        v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    }
    // Stored only on success, so a refused text leaves the caller's value as it was.
    value = v;
    return true;
}

char32_t next_utf8(std::string_view s, std::size_t& pos) {
    constexpr char32_t bad = 0xFFFFFFFF;
    if (pos >= s.size()) return bad;
    auto b0 = static_cast<unsigned char>(s[pos]);
    int extra;
    char32_t c;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++pos;
        return bad;
    }
    // The sequence runs past the end of the text; the whole rest is given up.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        pos = s.size();
        return bad;
    }
    for (int i = 1; i <= extra; ++i) {
        auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            // Stops at the byte that broke the sequence, so it is decoded afresh by the next call.
            // pos moves by at least 1 here, and loops over bad text still end.
            pos += static_cast<std::size_t>(i);
            return bad;
        }
        // Each further byte adds six bits: E5 95 8A gives 5, then 155h, then 554Ah.
        c = c << 6 | (b & 0x3F);
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The reverse of the decoding: 554Ah splits into 5, 15h and 0Ah, giving E5 95 8A.
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace tools
