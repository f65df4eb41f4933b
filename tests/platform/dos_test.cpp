/*
 * Checks the emulated DOS against real files in a temporary directory: text and binary streams,
 * handles, name lookup, searches, the memory arena, injected faults, Ctrl-C and child programs.
 * The usual pattern is to act through one side and look through the other: put_file and file_bytes
 * use host streams directly, so a mistake in the line-end translation cannot cancel itself out.
 * Fault tests first arm a fault and, where needed, a critical error handler, then do the file
 * operation that meets it. Tests that change the current directory go back before the fixture
 * deletes it.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos_dir.h"
#include "platform/keyboard.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Adds a reader for whole streams to the fixture, which supplies a new directory, keyboard and Dos
// for each test.
class DosTest : public DosDirTest {
protected:
    // Reads from the current position to the end, so a call after gets returns just the rest. The
    // result is what the stream's mode delivers: translated for text, raw for binary.
    std::string read_all(DosStream& s) {
        std::string out;
        // c has to be an int: getc gives a byte as 0 to 255 and the end as a negative value, so a
        // data byte FFh is not taken for the end.
        for (int c; (c = s.getc()) >= 0;) out.push_back(static_cast<char>(c));
        return out;
    }
};

TEST_F(DosTest, TextStreamsTranslateLineEndsBothWays) {
    {
        auto s = dos.fopen(path("t.txt"), "w");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->puts("one\ntwo\n"), 0);
        // The count is of characters before translation: "42\n" is 3, though 4 bytes reach the
        // disk.
        EXPECT_EQ(s->printf("%d\n", 42), 3);
        EXPECT_EQ(s->close(), 0);
    }
    EXPECT_EQ(file_bytes("t.txt"), "one\r\ntwo\r\n42\r\n");
    auto r = dos.fopen(path("t.txt"), "r");
    ASSERT_TRUE(r);
    char line[16];
    ASSERT_NE(r->gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(read_all(*r), "two\n42\n");
    EXPECT_TRUE(r->eof());
    EXPECT_EQ(r->gets(line, sizeof line), nullptr);

    auto b = dos.fopen(path("t.txt"), "rb");
    EXPECT_EQ(read_all(*b), "one\r\ntwo\r\n42\r\n");
}

TEST_F(DosTest, TextReadingStopsAtCtrlZAndKeepsLoneCr) {
    // The literal is split because a hex escape takes in as many hex digits as follow; unsplit,
    // the "a" of "after" would become part of \x1A.
    put_file("z.txt", std::string("a\rb\r\nc\x1A"
                                  "after"));
    auto s = dos.fopen(path("z.txt"), "rt");
    EXPECT_EQ(read_all(*s), "a\rb\nc");
    EXPECT_TRUE(s->eof());
    // The end is lasting: another getc does not step over the 1Ah into "after".
    EXPECT_EQ(s->getc(), -1);
    auto b = dos.fopen(path("z.txt"), "rb");
    // Binary mode gives 1Ah no meaning: 7 bytes up to and including it plus the 5 of "after" make
    // 12.
    EXPECT_EQ(read_all(*b).size(), 12u);
}

TEST_F(DosTest, CrLfSplitAcrossTheStreamBufferIsOneNewline) {
    // One byte short of the buffer size, so the CR is the last byte of the first buffer-sized
    // block and the LF the first of the next. The size expected below is body + 2: one newline and
    // the 'y'.
    std::string body(DosStream::buffer_size - 1, 'x');
    put_file("big.txt", body + "\r\ny");
    auto s = dos.fopen(path("big.txt"), "r");
    std::string got = read_all(*s);
    ASSERT_EQ(got.size(), body.size() + 2);
    EXPECT_EQ(got.substr(body.size()), "\ny");
}

// Block reads and writes translate exactly as byte-wise getc and putc do, also
// where a CR LF or a run meets the edge of the stream buffer.
TEST_F(DosTest, BlockTextReadsAndWritesMatchByteWiseTranslation) {
    // Newlines mixed with runs of 1 to 13 equal letters, for a little over two buffers, so that
    // line ends and runs fall at many different offsets. It begins "\n", "bb", "ccc".
    std::string text;
    for (size_t i = 0; text.size() < 2 * DosStream::buffer_size + 7; ++i)
        text += (i % 7 == 0) ? std::string("\n")
                             : std::string(i % 13 + 1, static_cast<char>('a' + i % 26));
    {
        auto w = dos.fopen(path("block.txt"), "w");
        // The first 5 characters are "\nbbcc", which cuts the run of c's in two. write reports the
        // 5 characters it was given, not the 6 bytes they become on disk.
        ASSERT_EQ(w->write(text.data(), 5), 5u);
        ASSERT_EQ(w->write(text.data() + 5, text.size() - 5), text.size() - 5);
        ASSERT_EQ(w->close(), 0);
        auto w2 = dos.fopen(path("bytes.txt"), "w");
        for (char c : text) w2->putc(static_cast<uint8_t>(c));
        ASSERT_EQ(w2->close(), 0);
    }
    std::string on_disk = file_bytes("block.txt");
    EXPECT_EQ(on_disk, file_bytes("bytes.txt"));
    put_file("stop.txt", on_disk +
                             "\r\x1A"
                             "after");
    auto r = dos.fopen(path("stop.txt"), "r");
    // Longer than the text can be and filled with '?', so that a wrong count from read shows up in
    // the comparison.
    std::string got(on_disk.size() + 10, '?');
    size_t n = 0;
    // The one-byte read has to deliver the leading newline, which is two bytes on disk. The last
    // piece asks for all the remaining room and so runs into the 1Ah; min keeps each read inside
    // the buffer.
    for (size_t piece : {size_t{1}, size_t{4093}, DosStream::buffer_size, got.size()})
        n += r->read(got.data() + n, std::min(piece, got.size() - n));
    got.resize(n);
    EXPECT_EQ(got, text + "\r");  // a lone CR stays; 1Ah ends the text
    EXPECT_TRUE(r->eof());
}

TEST_F(DosTest, LargeStreamRoundTripAndTell) {
    {
        auto w = dos.fopen(path("l.dat"), "wb");
        for (int i = 0; i < 700000; ++i) ASSERT_EQ(w->putc(i & 0xFF), i & 0xFF);
        // Asked before the stream is closed, so the position has to count bytes that may still be
        // waiting in the buffer.
        EXPECT_EQ(w->tell(), 700000);
    }
    auto r = dos.fopen(path("l.dat"), "rb");
    for (int i = 0; i < 700000; ++i) ASSERT_EQ(r->getc(), i & 0xFF) << i;
    EXPECT_EQ(r->getc(), -1);
    // Seeking works again after the end was met. A stream's seek returns 0 for success, not the
    // position: 700000 - 2 = 699998 has to come from tell.
    EXPECT_EQ(r->seek(-2, SeekFrom::end), 0);
    EXPECT_EQ(r->tell(), 699998);
    EXPECT_EQ(r->getc(), 699998 & 0xFF);
}

TEST_F(DosTest, AppendAndUpdateModes) {
    put_file("a.txt", "1\r\n");
    {
        // There is no close here: the end of the block destroys the stream, and that must write
        // out what it holds.
        auto a = dos.fopen(path("a.txt"), "a");
        a->puts("2\n");
    }
    EXPECT_EQ(file_bytes("a.txt"), "1\r\n2\r\n");
    auto u = dos.fopen(path("a.txt"), "r+b");
    EXPECT_EQ(u->getc(), '1');
    // Position 1 holds the CR, so "1\r\n" becomes "1X\n". No seek is needed between the read and
    // the write.
    EXPECT_EQ(u->putc('X'), 'X');  // writes at the read position
    EXPECT_EQ(u->close(), 0);
    EXPECT_EQ(file_bytes("a.txt"), "1X\n2\r\n");
    EXPECT_EQ(dos.fopen(path("missing.txt"), "r"), nullptr);
    EXPECT_EQ(dos.fopen(path("a.txt"), "q"), nullptr);
}

TEST_F(DosTest, ExactNameFirstThenCaseInsensitive) {
    put_file("HXCARD.DBS", "upper");
    // resolve returns the spelling found on disk, not the one asked for.
    EXPECT_EQ(dos.resolve(path("hxcard.dbs")), path("HXCARD.DBS"));
    auto s = dos.fopen(path("HxCard.Dbs"), "rb");
    ASSERT_TRUE(s);
    EXPECT_EQ(read_all(*s), "upper");
    put_file("hxcard.dbs", "lower");
    EXPECT_EQ(read_all(*dos.fopen(path("hxcard.dbs"), "rb")), "lower");
    EXPECT_EQ(read_all(*dos.fopen(path("HXCARD.DBS"), "rb")), "upper");
    // Creating through another case rewrites the file that is there.
    fs::remove(path("hxcard.dbs"));
    // The temporary stream is destroyed at the end of the statement, which puts "new" on disk
    // before the next line reads it.
    dos.fopen(path("hxcard.DBS"), "wb")->puts("new");
    EXPECT_EQ(file_bytes("HXCARD.DBS"), "new");
    // On a host that ignores case both spellings exist but are one file, so existence alone would
    // prove nothing.
    EXPECT_FALSE(fs::exists(path("hxcard.DBS")) &&
                 !fs::equivalent(path("hxcard.DBS"), path("HXCARD.DBS")));
    // Directories too, and backslashes as separators.
    fs::create_directory(path("DATA"));
    put_file("DATA/X.DIC", "d");
    EXPECT_TRUE(dos.exists(dir + "\\data\\x.dic"));
}

TEST_F(DosTest, DriveCIsAHostDirectoryAndDosPathsResolveInAnyCase) {
    fs::create_directories(path("dos/hx/dict"));
    put_file("dos/hx/dict/KORINPY.DIC", "k");
    const std::string file = path("dos/hx/dict/KORINPY.DIC");
    // By default drive C is the host root: an absolute path with a drive letter.
    std::string dos_form = "C:" + file;
    std::replace(dos_form.begin(), dos_form.end(), '/', '\\');
    EXPECT_EQ(dos.resolve(dos_form), file);

    // The trailing slash is deliberate: the results below must have neither a doubled slash nor
    // one left at the end.
    dos.set_drive_c(path("dos") + "/");
    // Parts that exist take their case from the disk; a last part that does not, such as NEW.DIC,
    // keeps the caller's spelling. For another drive just the backslashes are turned.
    const struct {
        const char* dos_path;
        std::string host;
    } cases[] = {
        {"C:\\HX\\DICT\\KORINPY.DIC", file},
        {"c:/hx/Dict\\korinpy.dic", file},
        {"C:\\HX\\DICT\\NEW.DIC", path("dos/hx/dict/NEW.DIC")},  // to be created
        {"C:\\", path("dos")},
        {"D:\\HX", "D:/HX"},  // no other drive
    };
    for (const auto& c : cases) EXPECT_EQ(dos.resolve(c.dos_path), c.host) << c.dos_path;
    EXPECT_EQ(dos.resolve(file), file);  // host paths stay as they are

    EXPECT_EQ(read_all(*dos.fopen("C:\\HX\\DICT\\KORINPY.DIC", "rb")), "k");
    FindData found;
    ASSERT_TRUE(dos.find_first("C:\\hx\\dict\\*.dic", 0, found));
    EXPECT_EQ(found.name, "KORINPY.DIC");

    // "C:NAME" and "C:" are relative to the current directory.
    const std::string before = dos.current_directory();
    // With drive C at "dos" this enters dos/hx, so "C:DICT\\korinpy.dic" below leads to
    // dos/hx/dict.
    ASSERT_TRUE(dos.change_directory("C:\\HX"));
    EXPECT_EQ(read_all(*dos.fopen("C:DICT\\korinpy.dic", "rb")), "k");
    EXPECT_EQ(dos.resolve("C:"), ".");
    EXPECT_TRUE(dos.change_directory(before));
}

TEST_F(DosTest, HandlesReadWriteSeekAndZeroLengthTruncate) {
    int h = dos.create(path("h.bin"));
    // In DOS the handles 0 to 4 are the standard devices, so files start at 5.
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos.write(h, "abcdef", 6), 6);
    // Unlike a stream's seek, this returns the new position. The zero-length write then cuts the 6
    // bytes to 2.
    EXPECT_EQ(dos.seek(h, 2, SeekFrom::start), 2);
    EXPECT_EQ(dos.write(h, "", 0), 0);  // sets the length to the position
    EXPECT_EQ(dos.close(h), 0);
    EXPECT_EQ(file_bytes("h.bin"), "ab");
    EXPECT_EQ(dos.close(h), -1);
    // The closed handle is refused even when no bytes are asked for.
    EXPECT_EQ(dos.read(h, nullptr, 0), -1);
    EXPECT_EQ(dos.open(dir, OpenMode::read), -1);  // directories are not files
    EXPECT_TRUE(dos.rename(path("h.bin"), path("g.bin")));
    EXPECT_TRUE(dos.remove(path("G.BIN")));
    EXPECT_FALSE(dos.exists(path("g.bin")));
}

// Only plain files open; a FIFO with no writer (or reader), a device or a
// directory in a file's place is refused at once instead of waiting on it.
TEST_F(DosTest, OnlyPlainFilesOpen) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("dir"));
    put_file("plain", "x");
    for (const std::string& p : {path("fifo"), path("dir"), std::string("/dev/null")}) {
        for (OpenMode mode : {OpenMode::read, OpenMode::write, OpenMode::read_write})
            EXPECT_LT(dos.open(p, mode), 0) << p;
        EXPECT_FALSE(dos.fopen(p, "rb")) << p;
    }
    EXPECT_LT(dos.create(path("fifo")), 0);
    EXPECT_LT(dos.open_or_create(path("fifo")), 0);
    // The counterpart to the refusals above: an ordinary file must still open and be readable.
    const int h = dos.open(path("plain"), OpenMode::read);
    ASSERT_GE(h, 0);
    char c = 0;
    EXPECT_EQ(dos.read(h, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    dos.close(h);
}

TEST_F(DosTest, FindFirstNextWithWildcardsAndAttributes) {
    for (const char* n : {"EPSON.DRV", "hp.drv", "lq.Drv", "notes.txt", "drv"}) put_file(n, "x");
    fs::create_directory(path("SUB.DRV"));
    // Lists the matches in the order found, with "/" after a directory (attribute bit 10h). The
    // same fd goes back to find_next, which carries on the search from it.
    auto names = [&](const std::string& pattern, uint8_t attrs) {
        std::string out;
        FindData fd;
        for (bool ok = dos.find_first(path(pattern), attrs, fd); ok; ok = dos.find_next(fd))
            out += fd.name + (fd.attributes & 0x10 ? "/" : "") + " ";
        return out;
    };
    // "drv" has no extension and does not match; SUB.DRV is left out because directories were not
    // asked for. Names come in byte order, capitals before small letters.
    EXPECT_EQ(names("*.drv", 0), "EPSON.DRV hp.drv lq.Drv ");
    // Attribute 10h adds directories to the files; it does not limit the search to them.
    EXPECT_EQ(names("*.DRV", 0x10), "EPSON.DRV SUB.DRV/ hp.drv lq.Drv ");
    EXPECT_EQ(names("??.drv", 0), "hp.drv lq.Drv ");
    // "*.*" also matches a name without a dot, as in DOS.
    EXPECT_EQ(names("*.*", 0), "EPSON.DRV drv hp.drv lq.Drv notes.txt ");
    EXPECT_EQ(names("*.xyz", 0), "");
    FindData fd;
    ASSERT_TRUE(dos.find_first(path("notes.txt"), 0, fd));
    EXPECT_EQ(fd.size, 1u);
    EXPECT_EQ(fd.attributes & 0x20, 0x20);
}

TEST_F(DosTest, MemoryBlocksComeFromALimitedArena) {
    // A paragraph is 16 bytes: 64 * 1024 / 16 = 4096. The blocks of 1900 and 2196 below use up
    // exactly that.
    Dos small(keyboard, 64);  // 64 KB: 4096 paragraphs
    EXPECT_EQ(small.free_paragraphs(), 4096u);
    auto a = small.allocate(1900);  // the 30400-byte dictionary buffer
    ASSERT_TRUE(a);
    EXPECT_EQ(a->paragraphs, 1900u);
    a->data[30399] = 1;  // the whole block is usable
    auto b = small.allocate(2196);
    ASSERT_TRUE(b);
    EXPECT_NE(a->segment, b->segment);
    EXPECT_FALSE(small.allocate(1));
    EXPECT_TRUE(small.release(a->segment));
    EXPECT_FALSE(small.release(a->segment));
    EXPECT_EQ(small.free_paragraphs(), 1900u);
    // The returned block is thrown away, yet its paragraphs stay taken, as the next line shows:
    // memory goes back through release with the segment, not by dropping the result.
    EXPECT_TRUE(small.allocate(1900));
    EXPECT_FALSE(small.allocate(1));
}

// A critical error handler that follows a script: it gives the replies in order, then answers
// fail, and records each error it is asked about. Pass it through std::ref, or a copy would do the
// recording and seen would stay empty here; the object must then outlive the handler's use.
struct Answers {
    std::vector<CriticalAction> replies;
    std::vector<CriticalError> seen;
    CriticalAction operator()(const CriticalError& e) {
        seen.push_back(e);
        CriticalAction a = replies.empty() ? CriticalAction::fail : replies.front();
        if (!replies.empty()) replies.erase(replies.begin());
        return a;
    }
};

TEST_F(DosTest, CriticalErrorRetryThenSuccess) {
    Answers answers{{CriticalAction::retry}, {}};
    dos.set_critical_error_handler(std::ref(answers));
    // Code 2, on the 1st write, for one time. The name matches in any case. The retry counts as
    // another write, beyond the fault, so the text gets through.
    dos.add_fault({"OUT.DAT", FaultSpec::Op::write, 2, 1, 1});
    {
        auto s = dos.fopen(path("out.dat"), "wb");
        s->puts("kept");
        EXPECT_EQ(s->close(), 0);
    }
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].code, 2);
    EXPECT_EQ(answers.seen[0].flags & 0x01, 0x01);  // a write
    EXPECT_EQ(answers.seen[0].path, path("out.dat"));
    EXPECT_EQ(file_bytes("out.dat"), "kept");
}

TEST_F(DosTest, CriticalErrorFailReturnsTheError) {
    Answers answers{{CriticalAction::fail}, {}};
    dos.set_critical_error_handler(std::ref(answers));
    dos.add_fault({"in.dat", FaultSpec::Op::read, 11, 1, 1});
    put_file("IN.DAT", "data");
    int h = dos.open(path("IN.DAT"), OpenMode::read);
    char buf[8];
    EXPECT_EQ(dos.read(h, buf, 8), -1);
    // The failed read did not move the position: all 4 bytes are still there, fewer than the 8
    // asked for.
    EXPECT_EQ(dos.read(h, buf, 8), 4);  // the fault was for one read
    dos.close(h);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].code, 11);
    EXPECT_EQ(answers.seen[0].flags & 0x01, 0);
}

TEST_F(DosTest, FailedStreamWriteIsReportedAtClose) {
    dos.set_faults({{"HXCARD.DBS", FaultSpec::Op::write, -1, 1, 1}});
    auto s = dos.fopen(path("HXCARD.DBS"), "w");
    // The result of puts is not checked, since the text may still be in the buffer; the error has
    // to come out at close.
    s->puts("card\n");
    EXPECT_EQ(s->close(), -1);
}

TEST_F(DosTest, ErrorInsideTheHandlerIsAnsweredFailWithoutAsking) {
    int inner_result = 0;
    int calls = 0;
    dos.add_fault({"LOCKED.DAT", FaultSpec::Op::create, 0, 1, 0});  // always fails
    // The outer create meets the fault and calls this handler; the create inside meets it again
    // and gets -1 without a second call. If the handler were asked again, it would recurse without
    // end.
    dos.set_critical_error_handler([&](const CriticalError&) {
        ++calls;
        // An abort path that saves: it meets the same error again.
        inner_result = dos.create(path("locked.dat"));
        return CriticalAction::abort;
    });
    EXPECT_EQ(dos.create(path("locked.dat")), -1);
    EXPECT_EQ(inner_result, -1);
    EXPECT_EQ(calls, 1);
}

TEST_F(DosTest, NthOperationAndRepeatCount) {
    Answers answers{{CriticalAction::retry, CriticalAction::retry, CriticalAction::retry}, {}};
    dos.set_critical_error_handler(std::ref(answers));
    // Code 10, from the 2nd write on, for two times. A retry counts as a write, so the second
    // write asks twice and then succeeds; the third reply stays unused.
    dos.add_fault({"n.dat", FaultSpec::Op::write, 10, 2, 2});
    int h = dos.create(path("n.dat"));
    EXPECT_EQ(dos.write(h, "a", 1), 1);  // 1st: fine
    EXPECT_EQ(answers.seen.size(), 0u);
    EXPECT_EQ(dos.write(h, "b", 1), 1);  // 2nd and its first retry fail, second retry works
    EXPECT_EQ(answers.seen.size(), 2u);
    dos.close(h);
    // A single "b" shows that the failed attempts put nothing in the file.
    EXPECT_EQ(file_bytes("n.dat"), "ab");
}

// The form is name:operation:code, then optionally which operation to hit and how many times, with
// ";" between faults. The hit counts from 1, so 0 is refused there, while 0 times means without
// limit. An empty text is a valid empty list.
TEST(DosFaults, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        size_t count;
    } cases[] = {
        {"HXCARD.DBS:write:fail:3", true, 1},
        {"a:open:2;b:any:12:1:0", true, 2},
        {"", true, 0},
        {"a:write", false, 0},
        {"a:rewind:2", false, 0},
        {"a:write:13", false, 0},
        {"a:write:x", false, 0},
        {"a:write:2:0", false, 0},
        {":write:2", false, 0},
        {"HXCARD.GB:rename:kill;a:rename:fail:2", true, 2},
        {"a:rename:killed", false, 0},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by an earlier failure cannot satisfy the check.
        std::string error;
        auto r = parse_faults(c.text, error);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        if (r) EXPECT_EQ(r->size(), c.count) << c.text;
        else EXPECT_FALSE(error.empty()) << c.text;
    }
    std::string error;
    auto r = parse_faults("X.DAT:read:4:5:0", error);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0].op, FaultSpec::Op::read);
    EXPECT_EQ((*r)[0].code, 4);
    EXPECT_EQ((*r)[0].nth, 5);
    EXPECT_EQ((*r)[0].times, 0);
}

// A rename fault names the new name and is met by renames only; "any" is
// every other operation on a file.
TEST_F(DosTest, RenameFaultsNameTheTarget) {
    std::string error;
    auto faults = parse_faults("NEW.DAT:rename:fail;OLD.DAT:any:fail:1:0", error);
    ASSERT_TRUE(faults) << error;
    dos.set_faults(*faults);
    { std::ofstream(path("old.dat")) << "x"; }
    // This rename uses up the one-time NEW.DAT fault, so the same call works next. The OLD.DAT
    // fault has no limit, but neither rename meets it; the source file was made on the host side
    // to keep clear of it.
    EXPECT_FALSE(dos.rename(path("old.dat"), path("new.dat")));
    EXPECT_TRUE(dos.rename(path("old.dat"), path("new.dat")));
    EXPECT_EQ(file_bytes("new.dat"), "x");
}

TEST_F(DosTest, CtrlCHandlerRunsAtTheNextCheckPointOnce) {
    int runs = 0;
    dos.set_ctrl_c_handler([&] {
        ++runs;
        dos.exists(path("x"));  // its own DOS calls do not run it again
    });
    // With no break pending, a check point does nothing.
    dos.check_break();
    EXPECT_EQ(runs, 0);
    // Three sources of a break are tried, each with a different check point: the key with exists,
    // raise_break with check_break, a host interrupt with allocate. Each request is used up by one
    // run of the handler.
    keyboard.press(PcKey::brk, {});
    dos.exists(path("x"));
    EXPECT_EQ(runs, 1);
    dos.raise_break();
    dos.check_break();
    EXPECT_EQ(runs, 2);
    note_host_interrupt();
    dos.allocate(1);
    EXPECT_EQ(runs, 3);
    dos.check_break();
    EXPECT_EQ(runs, 3);
}

TEST_F(DosTest, ExecRunsWithoutAShellAndPassesOutput) {
    std::string out;
    // Appends, because the output may arrive in several pieces.
    auto collect = [&](const char* b, size_t n) { out.append(b, n); };
    EXPECT_EQ(dos.exec("/bin/echo", {"a;b", "$HOME"}, collect), 0);
    EXPECT_EQ(out, "a;b $HOME\n");  // no shell expanded anything
    EXPECT_EQ(dos.exec("false", {}, collect), 1);
    // -1 means the program could not be started, distinct from the status 1 that "false" returns
    // itself.
    EXPECT_EQ(dos.exec(path("WHICHVGA"), {}, collect), -1);
}

// How a program ended: by itself with its status, or by a signal, which is
// no failure to start it.
TEST_F(DosTest, RunProgramTellsHowTheProgramEnded) {
    using How = pc::Dos::ProgramEnd::How;
    // number is the exit status or the signal, depending on how. In the scripts $$ is the shell's
    // own process id, so the shell kills itself.
    struct Case {
        std::vector<std::string> script;
        How how;
        int number;
    };
    const Case cases[] = {
        {{"-c", "exit 3"}, How::exited, 3},
        {{"-c", "kill -KILL $$"}, How::signalled, SIGKILL},
        {{"-c", "kill -TERM $$"}, How::signalled, SIGTERM},
    };
    for (const Case& c : cases) {
        const pc::Dos::ProgramEnd end = dos.run_program("/bin/sh", c.script, {});
        EXPECT_EQ(end.how, c.how) << c.script[1];
        EXPECT_EQ(end.number, c.number) << c.script[1];
    }
    EXPECT_EQ(dos.run_program("/nonexistent/program", {}, {}).how, How::not_started);
}

TEST_F(DosTest, ProgramPathEnvironmentAndDirectory) {
    dos.set_program_path("/opt/hx/hxcard");
    EXPECT_EQ(dos.program_path(), "/opt/hx/hxcard");
    ::setenv("HXNET", "/srv/net", 1);
    EXPECT_STREQ(dos.getenv("HXNET"), "/srv/net");
    EXPECT_EQ(dos.getenv("HX_NOT_SET_ANYWHERE"), nullptr);
    // Drives count from A = 0, so 2 is C.
    EXPECT_EQ(dos.current_drive(), 2);
    std::string before = dos.current_directory();
    fs::create_directory(path("Sub"));
    EXPECT_TRUE(dos.change_directory(path("SUB")));
    // Compared with the canonical path, because the temporary directory may be reached through a
    // symbolic link. The name must also have the disk's case, "Sub".
    EXPECT_EQ(dos.current_directory(), fs::canonical(path("Sub")).string());
    EXPECT_TRUE(dos.change_directory(before));
}

}  // namespace
}  // namespace pc
