// Output through the BIOS printer service, the ready check and the paper advance.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/encoding.h"
#include "platform/gbk.h"
#include "platform/machine.h"
#include "platform/open_failure.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/print/command_format.h"
#include "runtime/print/print_engine.h"
#include "runtime/ui/message.h"

namespace hx {

namespace {

constexpr int message_no_wait = -1;

// A port number beyond LPT4 has no port behind it: it reads as a printer that
// is not there (time-out and I/O error), so the not-ready prompt appears.
constexpr uint8_t no_port_status = pc::PrinterStatus::timeout | pc::PrinterStatus::io_error;

// The bar holds this many columns of a reason (with the question around it).
constexpr size_t reason_columns = 44;

// The host's reason in words for the user: the common ones in Chinese, any
// other in the host's own words.
std::string host_reason(int error) {
    switch (error) {
    case ENOENT: return "不存在";
    case EACCES:
    case EPERM: return "没有权限";
    case EISDIR: return "是文件夹";
    case ENOTDIR: return "路径中有不是文件夹的";
    case EROFS: return "只读文件系统";
    case ENOSPC: return "磁盘已满";
    case EBUSY: return "设备正忙";
    case ENXIO:
    case ENODEV: return "设备没有连接";
    default: return pc::utf8_to_gb(std::strerror(error));
    }
}

// The reason before the path, so a long path is what the bar cuts.
std::string failure_text(const char* what, const std::string& path, int error) {
    return std::string(what) + "（" + host_reason(error) + "）：" + pc::utf8_to_gb(path);
}

}  // namespace

std::string open_failure_text(const pc::OpenFailure& f) {
    if (!f.failed()) return {};
    if (!f.folder.empty()) return "文件夹不存在：" + pc::utf8_to_gb(f.folder);
    return failure_text("打不开", f.path, f.error);
}

std::string trouble_text(const pc::PrinterTrouble& t) {
    using Kind = pc::PrinterTrouble::Kind;
    std::string text;
    switch (t.kind) {
    case Kind::none: return {};
    case Kind::no_folder: text = "文件夹不存在：" + pc::utf8_to_gb(t.detail); break;
    case Kind::folder_not_writable: text = "文件夹不能写入：" + pc::utf8_to_gb(t.detail); break;
    case Kind::not_written: text = "PDF 写不成：" + pc::utf8_to_gb(t.detail); break;
    case Kind::no_lp: text = "没有 lp 命令（CUPS 没有安装？）"; break;
    case Kind::lp_refused: text = "lp 没有接受：" + pc::utf8_to_gb(t.detail); break;
    case Kind::command_failed: text = "打印命令失败：" + pc::utf8_to_gb(t.detail); break;
    case Kind::not_opened: text = failure_text("打不开", t.detail, t.error); break;
    case Kind::write_failed: text = failure_text("写不进", t.detail, t.error); break;
    }
    return text;
}

std::string not_ready_question(const pc::PrinterTrouble& t) {
    std::string reason = trouble_text(t);
    if (reason.empty()) return "打印机没有准备好 (Retry/Abort)?";
    reason.resize(gbk::fit(reason, reason_columns));
    return "打印机没有准备好：" + reason + " (Retry/Abort)?";
}

pc::PrinterPort* port_of(Printer& p) {
    const uint8_t n = p.io.settings.printer_port;
    if (n >= p.io.pc.lpt.size()) return nullptr;
    return p.io.pc.lpt[n].get();
}

void FontHandle::reset() {
    if (handle_ >= 0 && dos_ != nullptr) dos_->close(handle_);
    handle_ = -1;
}

uint8_t printer_putc(Printer& p, uint8_t byte) {
    pc::PrinterPort* port = port_of(p);
    if (port == nullptr) return no_port_status;
    return port->print_char(byte);
}

uint8_t printer_status(Printer& p) {
    pc::PrinterPort* port = port_of(p);
    if (port == nullptr) return no_port_status;
    return port->status();
}

int printer_send(Printer& p, const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (p.job.abort_flag != 0) return -1;
        printer_putc(p, bytes[i]);
    }
    return p.job.abort_flag != 0 ? -1 : 0;
}

int check_printer_ready(Printer& p) {
    // The place where a pending Ctrl-C, a closed window or a script's next
    // event reaches the program while it prints.
    p.io.pc.poll_point();
    constexpr uint8_t not_ready = pc::PrinterStatus::paper_out | pc::PrinterStatus::io_error;
    while ((printer_status(p) & not_ready) != 0) {
        pc::PrinterPort* const port = port_of(p);
        const std::string question =
            not_ready_question(port != nullptr ? port->trouble() : pc::PrinterTrouble{});
        const int key = bar_message(p.io, question.c_str(), 1);
        // A request to end the program (SIGTERM, a closed window) is an Abort:
        // it comes again at every question, and the printer may never be ready.
        if (key == 'A' || key == key::esc || key == quit_request) {
            p.job.abort_flag = 1;
            if (port != nullptr) port->cancel_job();
            return -1;
        }
        bar_message(p.io, "正在打印 ……", message_no_wait);
    }
    return 0;
}

void advance_paper(Printer& p, int dots) {
    PrintJob& job = p.job;
    const PrinterDriver& drv = p.io.settings.driver;
    job.vpos += dots;
    const auto format = driver_string(drv.advance_format, sizeof drv.advance_format);
    if (drv.printer_class == 2) return;  // page printers are positioned absolutely
    if (drv.printer_class == 1 && drv.printer_subclass == 2) {
        if (dots <= 0) return;
        printer_send(p, format.data(), format.size());
        const auto number = three_char_number(dots * 2 / 3);
        printer_send(p, number.data(), number.size());
        return;
    }
    while (dots > 0 && job.abort_flag == 0) {
        const Command c = format_command(format, {std::min(dots, 255)});
        printer_send(p, c.bytes.data(), c.size);
        dots -= 255;
    }
}

}  // namespace hx
