// The break key in the DOS build (platform/dos/break_key.cpp) over the stand-in
// PC, which presses it once a number of file reads are done: the side's
// handler in the PSP notes it, DOS's echo "^C" is on the screen, and the
// vector goes back as it was.
#include <gtest/gtest.h>

#include <string>

#include "pc_fixture.h"
#include "platform/dos/break_key.h"
#include "platform/dos/machine.h"
#include "platform/services.h"

namespace {

constexpr std::uint32_t vector_23h = 0x8C;
constexpr std::uint32_t psp_linear = standin::program_segment_prefix * 16u;
constexpr std::uint16_t someone_elses_segment = 0x1234;
constexpr std::uint16_t someone_elses_offset = 0x5678;
// The vector as the stand-in PC starts, as our loader leaves it.
constexpr std::uint32_t loaders_vector = (std::uint32_t{standin::loader_segment} << 16) | standin::loader_break_handler_at;

class BreakKeyTest : public PcTest {
protected:
    void press_after(std::int64_t reads)
    {
        standin::Switches switches;
        switches.break_after_reads = reads;
        restart(switches);
        write_file("DATA.BIN", std::string(100000, 'x'));
    }
    // One file read, as the side's streams make them.
    void read_once()
    {
        std::uint16_t handle = 0;
        dos::RealModeRegisters open{};
        open.eax = 0x3D00;
        const char name[] = "DATA.BIN";
        dos::write_memory(dos::startup_info().transfer_buffer_selector, 0, name, sizeof name);
        open.ds = dos::startup_info().transfer_buffer_segment;
        ASSERT_TRUE(dos::simulate_interrupt(0x21, open));
        handle = static_cast<std::uint16_t>(open.eax);
        dos::RealModeRegisters read{};
        read.eax = 0x3F00;
        read.ebx = handle;
        read.ecx = 512;
        read.ds = dos::startup_info().transfer_buffer_segment;
        ASSERT_TRUE(dos::simulate_interrupt(0x21, read));
        dos::RealModeRegisters close{};
        close.eax = 0x3E00;
        close.ebx = handle;
        ASSERT_TRUE(dos::simulate_interrupt(0x21, close));
    }
    static std::uint32_t vector() { return standin::peek_word(vector_23h) | (standin::peek_word(vector_23h + 2) << 16); }
    static void set_vector(std::uint16_t segment, std::uint16_t offset)
    {
        standin::poke_word(vector_23h, offset);
        standin::poke_word(vector_23h + 2, segment);
    }
};

TEST_F(BreakKeyTest, NoKeyNoStopAndTheVectorGoesBack)
{
    press_after(-1);
    set_vector(someone_elses_segment, someone_elses_offset);
    for (int read = 0; read < 3; ++read) {
        read_once();
        EXPECT_FALSE(dos::break_key_pressed());
    }
    // The PSP's first FCB holds the handler; vector 23h points at it.
    EXPECT_EQ(vector(), (standin::program_segment_prefix << 16) | 0x5Cu);
    const std::uint8_t handler[8] = {0x2E, 0xC6, 0x06, 0x63, 0x00, 0x01, 0xCF, 0x00};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(standin::peek(psp_linear + 0x5C + i), handler[i]) << "byte " << i;
    EXPECT_EQ(standin::screen_row_text(0), "");

    dos::release_break_key();
    EXPECT_EQ(vector(), (std::uint32_t{someone_elses_segment} << 16) | someone_elses_offset);
}

// The key comes after n reads; each read is followed by the side's look.
struct Press {
    const char* what;
    std::int64_t after_reads;
    int stop_at_look;  // the first look (1-based) that tells of the key
};
constexpr Press presses[] = {
    {"before the first read", 0, 1},
    {"after the first read", 1, 2},
    {"after the third read", 3, 4},
};

TEST_F(BreakKeyTest, TheFirstLookAfterTheKeyTellsOfIt)
{
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        press_after(press.after_reads);
        int look = 1;
        for (; look <= 6; ++look) {
            if (dos::break_key_pressed()) break;
            read_once();
        }
        EXPECT_EQ(look, press.stop_at_look);
        // DOS echoed "^C" CR LF at the cursor: the cursor waits on the next row.
        EXPECT_EQ(standin::screen_row_text(0), "^C");
        EXPECT_EQ(standin::cursor_row(), 1);
        EXPECT_EQ(standin::cursor_column(), 0);
        // It stays told: the stop may come at any later point of the read.
        EXPECT_TRUE(dos::break_key_pressed());
        dos::release_break_key();
    }
}

TEST_F(BreakKeyTest, AHookMadeAfterTheSideKeepsTheVector)
{
    press_after(-1);
    EXPECT_FALSE(dos::break_key_pressed());
    set_vector(someone_elses_segment, someone_elses_offset);
    dos::release_break_key();
    EXPECT_EQ(vector(), (std::uint32_t{someone_elses_segment} << 16) | someone_elses_offset);
}

// Without the selector for conventional memory the side cannot reach the
// vector table: the key is left where the loader left it, and DOS echoes and
// goes on.
TEST_F(BreakKeyTest, WithoutTheSelectorTheKeyIsLeftToTheHost)
{
    press_after(0);
    std::uint16_t selector = dos::startup_info().linear_memory_selector;
    dos::startup_info().linear_memory_selector = 0;
    dos::hold_break_key();
    EXPECT_FALSE(dos::break_key_pressed());
    EXPECT_FALSE(dos::break_key_pressed());
    dos::startup_info().linear_memory_selector = selector;
    EXPECT_EQ(vector(), loaders_vector);
    EXPECT_EQ(standin::screen_row_text(0), "^C");
    dos::release_break_key();
}

// The start-up takes the vector from the loader's handler before the
// arguments, and gives it back to it at the end.
TEST_F(BreakKeyTest, TheStartUpTakesTheVectorFromTheLoader)
{
    press_after(-1);
    EXPECT_EQ(vector(), loaders_vector);
    dos::hold_break_key();
    EXPECT_EQ(vector(), (standin::program_segment_prefix << 16) | 0x5Cu);
    EXPECT_FALSE(dos::break_key_pressed());
    dos::release_break_key();
    EXPECT_EQ(vector(), loaders_vector);
}

// A key that came before the side's handler, noted by the loader's: the
// first look tells of it, though DOS finds nothing more.
struct EarlyKey {
    const char* what;
    bool noted_before_the_hold;  // by the loader, before the start-up's hold
    bool held;                   // the start-up's hold came before the first look
};
constexpr EarlyKey early_keys[] = {
    {"noted by the loader, then the hold", true, true},
    {"noted by the loader, no hold before the first look", true, false},
    {"nothing noted", false, true},
};

TEST_F(BreakKeyTest, AKeyTheLoaderNotedStopsAtTheFirstLook)
{
    for (const EarlyKey& key : early_keys) {
        SCOPED_TRACE(key.what);
        press_after(-1);
        if (key.noted_before_the_hold) standin::poke(standin::loader_break_key_linear, 1);
        if (key.held) dos::hold_break_key();
        EXPECT_EQ(dos::break_key_pressed(), key.noted_before_the_hold);
        EXPECT_EQ(dos::break_key_pressed(), key.noted_before_the_hold);
        dos::release_break_key();
    }
}

// DOS found the key (BREAK=ON: at a call) before the side's handler held the
// vector: the loader's handler noted it, and the side takes the note over.
TEST_F(BreakKeyTest, AKeyDosFoundBeforeTheHoldIsTakenOver)
{
    standin::Switches switches;
    switches.break_after_reads = 0;
    switches.break_on = true;
    restart(switches);
    dos::hold_break_key();  // its first DOS call finds the key
    EXPECT_EQ(standin::peek(standin::loader_break_key_linear), 1);
    EXPECT_EQ(standin::screen_row_text(0), "^C");
    EXPECT_TRUE(dos::break_key_pressed());
    dos::release_break_key();
}

// The side's own note outlives someone else's hook of the vector, which the
// next look takes back.
TEST_F(BreakKeyTest, ANoteSurvivesAMovedVector)
{
    press_after(0);
    EXPECT_TRUE(dos::break_key_pressed());
    set_vector(someone_elses_segment, someone_elses_offset);
    EXPECT_TRUE(dos::break_key_pressed());
    EXPECT_EQ(vector(), (standin::program_segment_prefix << 16) | 0x5Cu);
    dos::release_break_key();
}

}  // namespace
