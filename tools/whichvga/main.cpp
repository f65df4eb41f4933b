// WHICHVGA: tells the user which display adapter this PC has, so that the
// configuration program's Super VGA list can be answered. The adapter is the
// emulated PC's: HXPC_ADAPTER (vga, ega, vga-mono, ega-mono; vga when unset).
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    const char* adapter = std::getenv("HXPC_ADAPTER");
    if (adapter == nullptr || *adapter == '\0') adapter = "vga";
    std::puts("WHICHVGA - display adapter detection");
    if (std::strcmp(adapter, "vga") == 0) {
        std::puts("Display adapter: VGA colour, Super VGA chip set Tseng Labs ET3000 / ET4000");
        std::puts("800x600 16 colours: INT 10h AX=0x0029 BX=0x0000");
        std::puts("The card also has a VESA BIOS: INT 10h AX=0x4F02 BX=0x0102");
    } else if (std::strcmp(adapter, "vga-mono") == 0) {
        std::puts("Display adapter: VGA with a monochrome monitor, no Super VGA modes");
    } else if (std::strcmp(adapter, "ega") == 0) {
        std::puts("Display adapter: EGA colour, no Super VGA modes");
    } else if (std::strcmp(adapter, "ega-mono") == 0) {
        std::puts("Display adapter: EGA with a monochrome monitor, no Super VGA modes");
    } else {
        std::puts("Display adapter: unknown");
        return 1;
    }
    return 0;
}
