// The return codes that dosdigest.exe's loader (NASM) and the C++ program
// share: each side has its own copy, so this compares them. The loader's
// RC_* equates are read from its source as NASM reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "platform/return_codes.h"

namespace {

std::map<std::string, int> loader_return_codes()
{
    std::ifstream source(LOADER_SOURCE);
    std::map<std::string, int> codes;
    std::regex equate(R"(^\s*(RC_\w+)\s+equ\s+(\d+)\s*(;.*)?$)", std::regex::icase);
    std::smatch match;
    for (std::string line; std::getline(source, line);) {
        if (std::regex_match(line, match, equate)) codes[match[1]] = std::stoi(match[2]);
    }
    return codes;
}

TEST(ReturnCodes, LoaderAndProgramAgree)
{
    std::map<std::string, int> codes = loader_return_codes();
    ASSERT_FALSE(codes.empty()) << "no RC_ equates in " << LOADER_SOURCE;

    // The start-up's lack of a selector is the loader's lack of descriptors.
    ASSERT_EQ(codes.count("RC_DESCRIPTORS"), 1u);
    EXPECT_EQ(codes["RC_DESCRIPTORS"], int{platform::return_code_no_descriptors});

    // The loader's codes start where the program's own end, and none of the
    // loader's is one of the program's.
    int lowest = 255;
    for (const auto& [name, code] : codes) {
        if (code < lowest) lowest = code;
        EXPECT_NE(code, int{platform::return_code_failed}) << name;
        EXPECT_NE(code, 0) << name;
    }
    EXPECT_EQ(lowest, int{platform::first_loader_return_code});
}

}  // namespace
