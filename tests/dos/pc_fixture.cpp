// The per-test stand-in PC; see pc_fixture.h.
#include "pc_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/argument_vector.h"
#include "platform/dos/streams.h"
#include "platform/dos/test_hooks.h"
#include "platform/services.h"

// Each test runs inside its own temporary directory, so the file helpers and the side's DOS names
// work on relative paths there. Set-up enters the directory and then calls restart, which a test
// may call again for a machine with other switches while its files stay. Tear-down undoes both.
void PcTest::SetUp()
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_directory_ = here;
    std::string pattern = (std::filesystem::temp_directory_path() / "dos-side-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, so directory_ is copied only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    restart(standin::Switches{});
}

void PcTest::TearDown()
{
    if (captured_fd_ >= 0) close(captured_fd_);
    dos::free_read_block();  // the side forgets the machine's DOS memory with it
    standin::reset();
    // Leave the directory before removing it.
    ASSERT_EQ(chdir(previous_directory_.c_str()), 0);
    std::filesystem::remove_all(directory_);
}

void PcTest::restart(const standin::Switches& switches)
{
    // The block belongs to the old machine, so it goes back before the reset.
    dos::free_read_block();
    standin::reset(switches);
    ASSERT_TRUE(dos::take_conventional_memory_selector());
    dos::reset_console();
}

void PcTest::write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream file(name, std::ios::binary);
    file << bytes;
}

std::string PcTest::read_file(const std::string& name)
{
    // A missing file reads as an empty string; file_exists tells the two apart.
    std::ifstream file(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool PcTest::file_exists(const std::string& name)
{
    struct stat status {};
    return stat(name.c_str(), &status) == 0;
}

void PcTest::make_directory(const std::string& name)
{
    std::filesystem::create_directories(name);
}

std::string PcTest::capture_standard_output()
{
    const std::string name = "standard-output";
    // A second capture truncates the same file, losing the earlier output.
    if (captured_fd_ >= 0) close(captured_fd_);
    captured_fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    standin::pc().output_fd = captured_fd_;
    standin::pc().output = standin::OutputKind::file;
    return name;
}

std::vector<std::string> side_arguments()
{
    std::vector<std::string> arguments;
    // Arguments count from 1, so the last index is included.
    for (std::uint32_t index = 1; index <= dos::argument_count(); ++index) {
        Text text = platform::argument_text(index);
        arguments.emplace_back(text.data(), text.length());
    }
    return arguments;
}
