#include "cli/input_cards.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/workers.h"

namespace cli {
namespace {

enum class Cut { vcard, csv, whole };

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_folded(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (upper(text[at + i]) != word[i]) return false;
    return true;
}

// How a file is cut into pieces, told by its start.
Cut cut_of(std::string_view start, exchange::InputFormat format) {
    // Text of two or four bytes a character has its own line ends: read whole.
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF") ||
        std::memchr(start.data(), 0, std::min<size_t>(start.size(), 4096)) != nullptr)
        return Cut::whole;
    if (format == exchange::InputFormat::vcard) return Cut::vcard;
    if (format == exchange::InputFormat::csv) return Cut::csv;
    size_t at = start.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < start.size() &&
           (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n'))
        ++at;
    return starts_folded(start, at, "BEGIN:VCARD") ? Cut::vcard : Cut::csv;
}

// Where the last whole card of `text` ends (0: none does yet). A vCard file
// is cut before a BEGIN:VCARD line that follows an END:VCARD line, so that a
// card inside a card stays with it; a CSV file after a line end outside quotes.
size_t card_end(std::string_view text, Cut cut, size_t& csv_scanned, bool& csv_quoted,
                size_t& csv_last) {
    if (cut == Cut::csv) {
        for (; csv_scanned < text.size(); ++csv_scanned) {
            const char c = text[csv_scanned];
            if (c == '"') csv_quoted = !csv_quoted;
            else if (c == '\n' && !csv_quoted) csv_last = csv_scanned + 1;
        }
        return csv_last;
    }
    for (size_t at = text.size(); at > 0;) {
        const size_t line = text.rfind('\n', at - 1);
        if (line == std::string_view::npos) return 0;
        if (starts_folded(text, line + 1, "BEGIN:VCARD")) {
            // The line before it.
            size_t end = line;
            if (end > 0 && text[end - 1] == '\r') --end;
            const size_t begin = end == 0 ? 0 : text.rfind('\n', end - 1) + 1;  // npos + 1 = 0
            std::string_view before = text.substr(begin, end - begin);
            while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
                before.remove_suffix(1);
            if (before.size() == 9 && starts_folded(before, 0, "END:VCARD")) return line + 1;
        }
        at = line;
    }
    return 0;
}

size_t lines_in(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The lines of a piece's cards and notes counted from the start of the file.
void move_lines(exchange::ReadCards& cards, long by) {
    const auto moved = [by](size_t line) {
        return line == 0 ? 0 : static_cast<size_t>(static_cast<long>(line) + by);
    };
    for (exchange::SourceNote& p : cards.problems) p.line = moved(p.line);
    for (exchange::IncomingCard& c : cards.cards) {
        c.line = moved(c.line);
        for (size_t& line : c.field_lines) line = moved(line);
        for (exchange::SourceNote& n : c.notes) n.line = moved(n.line);
    }
}

// The file opened for reading (0 for "-"), or -1 with a message.
int open_input(const std::string& path) {
    if (path == "-") return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complain("cannot open " + path + ": " + std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        complain(path + " is not a regular file");
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool input_readable(const std::string& path) {
    const int fd = open_input(path);
    if (fd > 0) ::close(fd);
    return fd >= 0;
}

bool read_input_cards(const std::string& path, exchange::InputFormat format,
                      const std::string& encoding,
                      const std::function<void(InputPiece& piece)>& prepare,
                      const std::function<bool(InputPiece& piece)>& on_piece, size_t piece_bytes) {
    const int fd = open_input(path);
    if (fd < 0) return false;
    struct FdCloser {
        int fd;
        ~FdCloser() {
            if (fd > 0) ::close(fd);
        }
    } closer{fd};

    std::string buffer;
    bool at_end = false;
    // Reads until the buffer holds `want` bytes or the file ends.
    const auto fill = [&](size_t want) {
        while (!at_end && buffer.size() < want) {
            const size_t before = buffer.size();
            buffer.resize(before + (want == SIZE_MAX ? size_t{1} << 20 : want - before));
            ssize_t n;
            do n = ::read(fd, buffer.data() + before, buffer.size() - before);
            while (n < 0 && errno == EINTR);
            buffer.resize(before + static_cast<size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0) {
                complain("cannot read " + path + ": " + std::strerror(errno));
                return false;
            }
            if (n == 0) at_end = true;
        }
        return true;
    };

    if (!fill(piece_bytes)) return false;
    const Cut cut = at_end ? Cut::whole : cut_of(buffer, format);
    if (cut == Cut::whole && !fill(SIZE_MAX)) return false;

    std::string known_encoding = encoding;  // after the first piece: the one it was read in
    exchange::InputFormat known_format = format;
    std::string header;  // a CSV file's header record, put before each later piece
    size_t header_lines = 0;
    size_t first_line = 1;  // the file's line the piece starts at
    size_t scanned = 0, last = 0;
    bool quoted = false;
    // The next piece of the buffer: at least piece_bytes, then up to the end
    // of the last whole card; empty at the end of the file.
    std::string piece;
    const auto next_piece = [&] {
        piece.clear();
        if (buffer.empty() && at_end) return true;
        size_t end = buffer.size();
        if (!at_end) {
            while ((end = card_end(buffer, cut, scanned, quoted, last)) == 0 && !at_end)
                if (!fill(buffer.size() * 2)) return false;
            if (end == 0) end = buffer.size();
        }
        piece.assign(buffer, 0, end);
        buffer.erase(0, end);
        scanned = 0, last = 0, quoted = false;
        return fill(piece_bytes);
    };

    // The first piece tells the encoding and format, and a CSV file's header.
    if (!next_piece()) return false;
    {
        InputPiece first;
        first.cards = exchange::read_cards(piece, format, encoding);
        if (first.cards.error.empty() && !buffer.empty()) {
            known_encoding = first.cards.encoding;
            known_format = first.cards.format;
            if (first.cards.format == exchange::InputFormat::csv) {
                // The first record is a header when it gives no card of its own.
                size_t record_end = piece.size();
                bool q = false;
                for (size_t i = 0; i < piece.size(); ++i) {
                    if (piece[i] == '"') q = !q;
                    else if (piece[i] == '\n' && !q) {
                        record_end = i + 1;
                        break;
                    }
                }
                const std::string first_record = piece.substr(0, record_end);
                if (exchange::read_cards(first_record, known_format, known_encoding)
                        .cards.empty()) {
                    header = first_record;
                    header_lines = lines_in(header);
                }
            }
        }
        if (prepare) prepare(first);
        const bool failed = !first.cards.error.empty();
        if (!on_piece(first) || failed) return false;
        first_line += lines_in(piece);
    }

    // The later pieces are read into cards on worker threads, a few at a
    // time, and handed on in the file's order.
    std::deque<std::future<InputPiece>> pending;
    Workers workers(worker_count());
    const auto hand_on = [&] {
        InputPiece done = pending.front().get();
        pending.pop_front();
        const bool failed = !done.cards.error.empty();
        return on_piece(done) && !failed;
    };
    bool ok = true;
    for (;;) {
        if (!next_piece()) {
            ok = false;
            break;
        }
        if (piece.empty()) break;
        const long by = static_cast<long>(first_line) - 1 -
                        static_cast<long>(header.empty() ? 0 : header_lines);
        first_line += lines_in(piece);
        pending.push_back(
            workers.run([&prepare, text = header + piece, known_format, known_encoding, by] {
                InputPiece later;
                later.cards = exchange::read_cards(text, known_format, known_encoding);
                move_lines(later.cards, by);
                if (prepare) prepare(later);
                return later;
            }));
        if (pending.size() > workers.size() && !hand_on()) {
            ok = false;
            break;
        }
    }
    while (ok && !pending.empty()) ok = hand_on();
    // What is still being read is waited for (it holds references) and left.
    for (std::future<InputPiece>& p : pending) p.wait();
    return ok;
}

}  // namespace cli
