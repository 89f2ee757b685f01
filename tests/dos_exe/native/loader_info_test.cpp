// The loader's information block as its two generated texts give it: the
// NASM include that the loader is assembled with and the C++ header of the
// run time are written by one tool, and this compares what they say (a
// slip in the tool that writes one of them is caught here, not by a DOS
// machine that runs short of heap).
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "runtime/dos/loader_info.h"

namespace {

// "NAME equ N" and "info_size: dd N" lines of the include, by name.
std::map<std::string, long long> include_values()
{
    std::ifstream include(LOADER_INFO_INCLUDE);
    std::map<std::string, long long> values;
    for (std::string line; std::getline(include, line);) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string name;
        std::string kind;
        std::string value;
        if (!(words >> name >> kind >> value)) continue;
        if (kind != "equ" && kind != "dd" && kind != "dw") continue;
        if (value.find_first_not_of("0123456789") != std::string::npos) continue;
        if (name.back() == ':') name.pop_back();
        values[name] = std::stoll(value);
    }
    return values;
}

struct Field {
    const char* name;  // as the include names its room: INFO_<name>_BYTES
    std::size_t at;
    std::size_t bytes;
};

#define FIELD(member, upper) \
    Field { #upper, offsetof(runtime::LoaderInfo, member), sizeof(runtime::LoaderInfo::member) }

TEST(LoaderInfo, TheLoadersIncludeAndTheRunTimesHeaderAgree)
{
    std::map<std::string, long long> values = include_values();
    ASSERT_FALSE(values.empty()) << "nothing read from " << LOADER_INFO_INCLUDE;

    // The first heap region: the loader counts it into the memory it asks
    // for before the jump, the run time's heap takes it as its first region.
    ASSERT_EQ(values.count("HEAP_FIRST_REGION"), 1u);
    EXPECT_EQ(values["HEAP_FIRST_REGION"], LOADER_HEAP_FIRST_REGION);

    // The block's size as the loader states it in the block.
    ASSERT_EQ(values.count("info_size"), 1u);
    EXPECT_EQ(values["info_size"], static_cast<long long>(sizeof(runtime::LoaderInfo)));

    // Every field, in the include's order (its rooms follow one another from
    // the block's start), where the struct has it.
    const Field fields[] = {
        FIELD(magic, MAGIC),
        FIELD(size, SIZE),
        FIELD(minimum_stack, MINIMUM_STACK),
        FIELD(memory_handle, MEMORY_HANDLE),
        FIELD(initial_size, INITIAL_SIZE),
        FIELD(transfer_size, TRANSFER_SIZE),
        FIELD(transfer_selector, TRANSFER_SELECTOR),
        FIELD(transfer_segment, TRANSFER_SEGMENT),
        FIELD(psp_selector, PSP_SELECTOR),
        FIELD(loader_code_selector, LOADER_CODE_SELECTOR),
        FIELD(environment_size, ENVIRONMENT_SIZE),
        FIELD(base_name, BASE_NAME),
        FIELD(program_name, PROGRAM_NAME),
        FIELD(host_file_name, HOST_FILE_NAME),
        FIELD(loader_segment, LOADER_SEGMENT),
        FIELD(break_key, BREAK_KEY),
    };
    std::size_t at = 0;
    std::size_t rooms = 0;
    for (const Field& field : fields) {
        std::string room = std::string("INFO_").append(field.name).append("_BYTES");
        ASSERT_EQ(values.count(room), 1u) << room;
        EXPECT_EQ(static_cast<std::size_t>(values[room]), field.bytes) << room;
        EXPECT_EQ(field.at, at) << field.name;
        at += static_cast<std::size_t>(values[room]);
    }
    for (const auto& [name, value] : values) {
        if (name.rfind("INFO_", 0) == 0) ++rooms;
    }
    EXPECT_EQ(rooms, std::size(fields)) << "a field of the include that the struct lacks";
    EXPECT_EQ(at, sizeof(runtime::LoaderInfo));
}

}  // namespace
